/*
 * Turns the engraver-sim command line into a SimConfig plus the program's own flags, and builds
 * the --help text. Both the help text and the check for known switch names come from one switch
 * table. parseSimOptions walks the arguments left to right; each must be a --name switch. A
 * switch's value comes after '=' or, for a switch that takes one, as the next argument. Each value
 * is checked against that switch's range or format, and the first bad one ends the parse with a
 * message in `error`. A later switch overwrites what an earlier one set.
 */
#include "sim/sim_options.h"

#include <limits>

namespace orbel::sim {

namespace {

// A non-empty `value` placeholder also changes parsing: it makes the parser demand a value for the
// switch.
struct Switch {
  const char* name;
  const char* value;  // empty for a flag
  const char* help;
};

// Built once on first use. This order is the order --help prints; parseSimOptions only looks names
// up here and gives each switch its meaning itself.
const QList<Switch>& switches() {
  static const QList<Switch> list = {
      {"model", "CODE",
       "maker model code the identify reply carries, e.g. 0x30 (default); \"plain\" for a plain "
       "GRBL controller without the maker's binary protocol"},
      {"rx-buffer", "BYTES", "GRBL receive buffer, 128 (default) or 256; reported by $I"},
      {"travel", "WxH", "work area in mm, $130 and $131 (default 400x400)"},
      {"homing", "", "homing cycle enabled ($22=1): starts in alarm until $H or $X"},
      {"soft-limits", "", "soft limits ($20=1, implies --homing): moves outside the work area raise ALARM:2"},
      {"storage", "BYTES", "serial flash size for offline jobs; 0 = none (default 16777216)"},
      {"storage-valid", "BYTES", "usable part of the flash (default 15728640)"},
      {"block-size", "BYTES", "flash block size; job start addresses must be multiples of it (default 4096)"},
      {"ext-info-version", "N",
       "version of the extended-information reply; below 2 it omits valid size and block "
       "size (default 2)"},
      {"bundle", "CODE:X.Y.Z", "firmware bundle channel code and version (default 200:3.1.0)"},
      {"apps", "LIST",
       "application table, e.g. system=1.2.0,grbl=3.1.0[,ruva=1.0.0] (names or codes; default "
       "system=1.2.0,grbl=3.1.0)"},
      {"start-app", "NAME", "application running at start: system, ruva or grbl (default grbl)"},
      {"powered-off", "", "the board starts switched off until the host's power-on frame"},
      {"switch-ignored", "", "the board ignores application switches and stays in its start application"},
      {"busy-job", "BYTES", "a stored job of this many bytes is already running at start (default 0)"},
      {"rec-run-ignored", "", "\"$REC/Run\" is answered ok but the stored job never starts"},
      {"rec-run-error", "CODE", "\"$REC/Run\" is refused with error:CODE (default 0 = never)"},
      {"baud", "RATE", "link pacing in bits per second, ten bits a byte; 0 = unpaced (default 0)"},
      {"uart-baud", "RATE",
       "rate of the board's serial port; a host set to another one is a violation and is not heard "
       "(default: the pacing rate, else 57600, or 115200 with --model plain)"},
      {"mist", "",
       "built with mist coolant: $I lists option M and M7 is taken (a plain board refuses M7 "
       "without it)"},
      {"time-scale", "F", "motion takes its feed-rate time times F; 0 = instantaneous (default 1)"},
      {"accel", "",
       "feed and rapid moves speed up and slow down at $120-$122 with junction deviation $11 and the "
       "planner's look-ahead (default: at their nominal rate throughout)"},
      {"flash-rate", "BYTES/S", "how fast received job bytes are written to flash; 0 = at once (default 0)"},
      {"flow-buffer", "BYTES", "board buffer for received job bytes awaiting the flash (default 8192)"},
      {"mcu-flash", "BASE:BYTES",
       "MCU flash that firmware images are written to (default 0x08000000:1048576)"},
      {"flash-wrong-check", "", "fault: after SET APP the board reports a check code other than its image's"},
      {"flash-restart-unanswered", "", "the board restarts after its system image without answering SET APP"},
      {"after-restart", "MODE",
       "link after the board restarts from its system image: new-pty (hang up, serve a new terminal "
       "and print its path as a new line; default), same-pty, or gone (hang up and exit)"},
      {"drop-data", "N", "fault: lose every Nth offline-job DATA frame"},
      {"delay-ms", "MS", "fault: every reply leaves this much later"},
      {"garble", "P", "fault: each byte the engraver sends is garbled with probability P"},
      {"hang-up-after", "BYTES", "fault: hang up after receiving this many bytes"},
      {"error-line", "LINE:CODE", "fault: answer the LINE-th command line (1 = first) with error:CODE"},
      {"seed", "N", "seed of the random faults (default 1)"},
      {"pty", "", "serve on a new pseudo-terminal (the default, and for now the only way)"},
      {"verbose", "", "echo every command line the engraver takes to standard error"},
      {"record", "FILE",
       "keep FILE up to date (JSON, replaced whole) with the lines taken, the stored-job lines run, "
       "every burn, the state and the laser output, for tests"},
      {"help", "", "show this text"},
  };
  return list;
}

// Reads decimal, or hexadecimal after a 0x or 0X prefix: "0x30" and "48" both give 48. Text that
// QString::toLongLong rejects, including an empty string or a bare "0x", gives no value rather
// than 0.
std::optional<long long> integer(const QString& text) {
  bool ok = false;
  const long long value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                              ? text.mid(2).toLongLong(&ok, 16)
                              : text.toLongLong(&ok, 10);
  return ok ? std::optional<long long>(value) : std::nullopt;
}

// Takes one of the three application names or a numeric code from 1 to 255. Code 0, which app_code
// keeps for the bundle row, is refused, as are out-of-range and unparsable text.
std::optional<int> appCode(const QString& name) {
  if (name == QLatin1String("system")) return app_code::system;
  if (name == QLatin1String("ruva")) return app_code::ruva;
  if (name == QLatin1String("grbl")) return app_code::grbl;
  const auto code = integer(name);
  if (code && *code > 0 && *code < 256) return static_cast<int>(*code);
  return std::nullopt;
}

// Parses "X.Y.Z" into the three out-parameters, each 0 to 255; "3.1.0" gives 3, 1, 0. The outputs
// are written before the range check, so they may hold a rejected value when false comes back. The
// callers here then abandon the whole parse.
bool version(const QString& text, int& major, int& minor, int& patch) {
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 3) return false;
  bool a = false, b = false, c = false;
  major = parts[0].toInt(&a);
  minor = parts[1].toInt(&b);
  patch = parts[2].toInt(&c);
  return a && b && c && major >= 0 && minor >= 0 && patch >= 0 && major < 256 && minor < 256 && patch < 256;
}

}  // namespace

// The usage text is a fixed preamble followed by one line per switch: "--name VALUE" padded to 30
// columns, then the help text.
QString simOptionsHelp() {
  QString text = QStringLiteral(
      "Usage: engraver-sim [options]\n"
      "Simulates a Ruva engraver on a pseudo-terminal. The first line of standard output is the\n"
      "terminal's path; connect the program (or a terminal program) to it. Serves until killed or\n"
      "until the peer hangs up. Host protocol violations are printed to standard error.\n\nOptions:\n");
  for (const Switch& s : switches()) {
    QString left = QStringLiteral("  --") + QLatin1String(s.name);
    // `*s.value` is false for an empty C string, so flags get no placeholder.
    if (*s.value) left += QLatin1Char(' ') + QLatin1String(s.value);
    // leftJustified pads but does not cut, so a left part longer than 30 characters is kept whole
    // and pushes its help text right.
    text += left.leftJustified(30) + QLatin1String(s.help) + QLatin1Char('\n');
  }
  return text;
}

// Starts from a default SimOptions, so any switch not given keeps SimConfig's default. On the
// first problem it returns nullopt, and the options parsed so far are discarded.
std::optional<SimOptions> parseSimOptions(const QStringList& arguments, QString& error) {
  SimOptions options;
  SimConfig& c = options.config;
  for (int i = 0; i < arguments.size(); ++i) {
    QString arg = arguments[i];
    // No positional arguments are taken: "-v" or a bare file name stops the parse.
    if (!arg.startsWith(QLatin1String("--"))) {
      error = QStringLiteral("unexpected argument: %1").arg(arg);
      return std::nullopt;
    }
    arg = arg.mid(2);
    QString value;
    // The split is at the first '=', so "--model=0x31" and "--model 0x31" both work and a value
    // may itself contain '='. A flag written with '=' keeps that value unused.
    if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq >= 0) {
      value = arg.mid(eq + 1);
      arg = arg.left(eq);
    }
    const Switch* known = nullptr;
    for (const Switch& s : switches()) {
      // Switch names in the table are unique, so at most one row matches.
      if (arg == QLatin1String(s.name)) known = &s;
    }
    if (!known) {
      error = QStringLiteral("unknown switch --%1").arg(arg);
      return std::nullopt;
    }
    // `value` is null only when no '=' was given, and only then is the next argument pulled in. It
    // is taken even if it starts with "--": "--record --verbose" records to a file named
    // "--verbose".
    if (*known->value && value.isNull()) {
      if (i + 1 >= arguments.size()) {
        error = QStringLiteral("--%1 needs a value").arg(arg);
        return std::nullopt;
      }
      value = arguments[++i];
    }
    // Sets the message and yields nullopt, so `return bad();` ends the parse in one step.
    const auto bad = [&] {
      error = QStringLiteral("bad value for --%1: %2").arg(arg, value);
      return std::nullopt;
    };
    // Integer within low..high inclusive, decimal or 0x hex. With bounds 16..4096, "0x100" gives
    // 256 and "8" gives no value.
    const auto number = [&](long long low, long long high) -> std::optional<long long> {
      const auto v = integer(value);
      if (!v || *v < low || *v > high) return std::nullopt;
      return v;
    };
    // Shared by the two switches that read a double, --time-scale and --garble.
    bool okDouble = false;
    if (arg == QLatin1String("model")) {
      if (value == QLatin1String("plain")) {
        // Clearing the model code turns the maker protocol off, because makerProtocol() only tests
        // whether a code is present.
        c.modelCode.reset();
      } else if (const auto v = number(0, 255)) {
        c.modelCode = static_cast<int>(*v);
      } else {
        return bad();
      }
    } else if (arg == QLatin1String("rx-buffer")) {
      const auto v = number(16, 4096);
      if (!v) return bad();
      c.rxBuffer = static_cast<int>(*v);
    } else if (arg == QLatin1String("travel")) {
      const QStringList parts = value.split(QLatin1Char('x'));
      bool a = false, b = false;
      if (parts.size() != 2) return bad();
      c.travelX = parts[0].toDouble(&a);
      c.travelY = parts[1].toDouble(&b);
      if (!a || !b || c.travelX <= 0 || c.travelY <= 0) return bad();
    } else if (arg == QLatin1String("homing")) {
      c.homingRequired = true;
    } else if (arg == QLatin1String("soft-limits")) {
      c.softLimits = true;
    } else if (arg == QLatin1String("storage")) {
      // Up to 2^31 = 2147483648 bytes. The storage and storage-valid sizes are each checked only
      // against their own range.
      const auto v = number(0, 1LL << 31);
      if (!v) return bad();
      c.storageSize = *v;
    } else if (arg == QLatin1String("storage-valid")) {
      const auto v = number(0, 1LL << 31);
      if (!v) return bad();
      c.storageValidSize = *v;
    } else if (arg == QLatin1String("block-size")) {
      // From 1 up to 16777216 bytes; zero is refused.
      const auto v = number(1, 1 << 24);
      if (!v) return bad();
      c.blockSize = *v;
    } else if (arg == QLatin1String("ext-info-version")) {
      const auto v = number(0, 15);
      if (!v) return bad();
      c.extendedInfoVersion = static_cast<int>(*v);
    } else if (arg == QLatin1String("bundle")) {
      // The split is at the first ':'; "200:3.1.0" gives channel 200 and version 3.1.0. Without a
      // colon, left(-1) yields the whole text and the `colon < 0` test refuses it.
      const qsizetype colon = value.indexOf(QLatin1Char(':'));
      const auto code = integer(value.left(colon));
      if (colon < 0 || !code || *code < 0 || *code > 255 ||
          !version(value.mid(colon + 1), c.bundleMajor, c.bundleMinor, c.bundlePatch)) {
        return bad();
      }
      // The channel is stored only after both halves have passed the checks.
      c.bundleChannel = static_cast<int>(*code);
    } else if (arg == QLatin1String("apps")) {
      // Replaces the whole table rather than adding to it. Each entry is name=X.Y.Z or code=X.Y.Z,
      // for example "system=1.2.0,grbl=3.1.0,2=1.0.0". A list of only commas leaves the table
      // empty, and repeated codes stay as separate rows.
      c.apps.clear();
      for (const QString& entry : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList pair = entry.split(QLatin1Char('='));
        SimAppEntry app;
        // The isEmpty test guards the [0] index before appCode() reads it.
        const auto code = pair.isEmpty() ? std::nullopt : appCode(pair[0]);
        if (pair.size() != 2 || !code || !version(pair[1], app.major, app.minor, app.patch)) return bad();
        app.code = *code;
        c.apps.push_back(app);
      }
    } else if (arg == QLatin1String("start-app")) {
      // The start application is not checked against the --apps list here.
      const auto code = appCode(value);
      if (!code) return bad();
      c.startApp = *code;
    } else if (arg == QLatin1String("powered-off")) {
      c.poweredOn = false;
    } else if (arg == QLatin1String("switch-ignored")) {
      c.switchIgnored = true;
    } else if (arg == QLatin1String("rec-run-error")) {
      const auto v = number(0, 255);
      if (!v) return bad();
      c.recRunError = static_cast<int>(*v);
    } else if (arg == QLatin1String("rec-run-ignored")) {
      c.recRunIgnored = true;
    } else if (arg == QLatin1String("busy-job")) {
      // Up to 2^24 = 16777216 bytes; 0 keeps no job running at start.
      const auto v = number(0, 1LL << 24);
      if (!v) return bad();
      c.busyJobBytes = *v;
    } else if (arg == QLatin1String("baud")) {
      // Up to 100,000,000. At that rate SimLink's byte time is 10,000,000 / 100,000,000 = 0, which
      // its floor raises to 1 µs.
      const auto v = number(0, 100'000'000);
      if (!v) return bad();
      c.baud = static_cast<int>(*v);
    } else if (arg == QLatin1String("uart-baud")) {
      // Setting this fills the optional, so serialRate() returns it ahead of the pacing rate.
      const auto v = number(300, 4'000'000);
      if (!v) return bad();
      c.uartBaud = static_cast<int>(*v);
    } else if (arg == QLatin1String("mist")) {
      c.mistCoolant = true;
    } else if (arg == QLatin1String("accel")) {
      c.acceleration = true;
    } else if (arg == QLatin1String("time-scale")) {
      c.timeScale = value.toDouble(&okDouble);
      // Any non-negative double is accepted, including 0.
      if (!okDouble || c.timeScale < 0) return bad();
    } else if (arg == QLatin1String("flash-rate")) {
      const auto v = number(0, 1LL << 31);
      if (!v) return bad();
      c.flashWriteRate = *v;
    } else if (arg == QLatin1String("flow-buffer")) {
      // At least 256 bytes and at most 2^24.
      const auto v = number(256, 1LL << 24);
      if (!v) return bad();
      c.flowBufferBytes = *v;
    } else if (arg == QLatin1String("mcu-flash")) {
      // BASE:SIZE, each decimal or hex. For example, "0x08000000:0x100000" ends at 0x08100000 and
      // passes. The size is capped at 2^28, and base plus size may not exceed 2^32.
      const QStringList pair = value.split(QLatin1Char(':'));
      const auto base = pair.size() == 2 ? integer(pair[0]) : std::nullopt;
      const auto size = pair.size() == 2 ? integer(pair[1]) : std::nullopt;
      if (!base || !size || *base < 0 || *size < 0 || *size > (1LL << 28) || *base + *size > (1LL << 32)) {
        return bad();
      }
      c.mcuFlashBase = static_cast<std::uint32_t>(*base);
      c.mcuFlashSize = *size;
    } else if (arg == QLatin1String("flash-wrong-check")) {
      c.flashWrongCheckCode = true;
    } else if (arg == QLatin1String("flash-restart-unanswered")) {
      c.flashRestartUnanswered = true;
    } else if (arg == QLatin1String("after-restart")) {
      if (value == QLatin1String("new-pty")) {
        c.restartLink = SimRestartLink::newTerminal;
      } else if (value == QLatin1String("same-pty")) {
        c.restartLink = SimRestartLink::sameTerminal;
      } else if (value == QLatin1String("gone")) {
        c.restartLink = SimRestartLink::gone;
      } else {
        return bad();
      }
    } else if (arg == QLatin1String("drop-data")) {
      // From 0 to 2^30; 0 means no DATA frame is dropped.
      const auto v = number(0, 1 << 30);
      if (!v) return bad();
      c.faults.dropEveryNthData = static_cast<int>(*v);
    } else if (arg == QLatin1String("delay-ms")) {
      const auto v = number(0, 600'000);
      if (!v) return bad();
      // Milliseconds convert exactly to SimDuration microseconds: the cap of 600,000 ms becomes
      // 600,000,000 µs.
      c.faults.replyDelay = std::chrono::milliseconds(*v);
    } else if (arg == QLatin1String("garble")) {
      c.faults.garbleProbability = value.toDouble(&okDouble);
      // Both 0 and 1 are allowed; 1 garbles every byte the engraver sends.
      if (!okDouble || c.faults.garbleProbability < 0 || c.faults.garbleProbability > 1) return bad();
    } else if (arg == QLatin1String("hang-up-after")) {
      const auto v = number(0, 1LL << 40);
      if (!v) return bad();
      c.faults.hangUpAfterBytes = *v;
    } else if (arg == QLatin1String("error-line")) {
      // "3:20" answers the third command line with error:20. Both parts go through toInt in
      // decimal, so the 0x form that other switches accept is refused here.
      const QStringList pair = value.split(QLatin1Char(':'));
      bool a = false, b = false;
      if (pair.size() != 2) return bad();
      c.faults.errorLine = pair[0].toInt(&a);
      c.faults.errorCode = pair[1].toInt(&b);
      if (!a || !b || c.faults.errorLine < 1 || c.faults.errorCode < 0) return bad();
    } else if (arg == QLatin1String("seed")) {
      // Negative seeds are refused, so only 0 up to the largest long long can be set from the
      // command line.
      const auto v = number(0, std::numeric_limits<long long>::max());
      if (!v) return bad();
      c.faults.seed = static_cast<std::uint64_t>(*v);
    } else if (arg == QLatin1String("pty")) {
      // Serving on a pseudo-terminal is what the program does.
    } else if (arg == QLatin1String("verbose")) {
      options.verbose = true;
    } else if (arg == QLatin1String("record")) {
      // An empty path is refused, because an empty recordPath means no record is kept.
      if (value.isEmpty()) return bad();
      options.recordPath = value;
    } else if (arg == QLatin1String("help")) {
      // Parsing goes on after --help, so a later bad switch still fails the whole command line.
      options.help = true;
    }
  }
  return options;
}

}  // namespace orbel::sim
