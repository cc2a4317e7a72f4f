/*
 * Table tests for the device page's pure rules: jog step and feed parsing, formatting and
 * clamping; which runtime states block jogging and when disconnecting asks first; error and
 * connect-failed texts; info rows with size and version formatting; port permission diagnosis; and
 * the console's history, reply and send formatting. Each test walks a table of inputs and expected
 * outputs and tags failures with the row's input or index. Texts are compared in English, and only
 * the info rows test installs that catalogue itself.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "connection/protocol/grbl/grbl_error_text.h"
#include "features/device/console_entry.h"
#include "features/device/console_history.h"
#include "features/device/device_error_text.h"
#include "features/device/device_idle_check.h"
#include "features/device/device_info_rows.h"
#include "features/device/jog_rules.h"
#include "features/device/port_permission.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_installer.h"

namespace orbel {
namespace {

// Steps are accepted from 0.01 to 500 inclusive: 0.005 and 500.1 fall outside, and a comma
// decimal, a minus sign, text, inf or an empty field is refused, while surrounding spaces are
// trimmed.
TEST(JogRulesTest, StepsAreTakenWithinTheirRangeAndShownWithoutNeedlessDecimals) {
  const struct {
    const char* typed;
    std::optional<double> step;
  } parsed[] = {
      {"0.01", 0.01},          {"500", 500},          {" 2.5 ", 2.5},        {"0.005", std::nullopt},
      {"500.1", std::nullopt}, {"", std::nullopt},    {"abc", std::nullopt}, {"1,5", std::nullopt},
      {"-1", std::nullopt},    {"inf", std::nullopt},
  };
  for (const auto& row : parsed)
    EXPECT_EQ(JogRules::parseStep(QString::fromLatin1(row.typed)), row.step) << row.typed;

  // Formatting keeps at most two decimals and drops trailing zeros: 0.333 shows as 0.33 and 50 as
  // 50.
  const struct {
    double step;
    const char* shown;
  } formatted[] = {{1, "1"},     {50, "50"},      {0.1, "0.1"},  {0.25, "0.25"},
                   {2.5, "2.5"}, {0.333, "0.33"}, {0.01, "0.01"}};
  for (const auto& row : formatted) EXPECT_EQ(JogRules::formatStep(row.step), QString::fromLatin1(row.shown));

  // Shift multiplies by 10 and control divides by 10, and the result stays within the step range:
  // 100 × 10 = 1000 comes back as 500, and 0.01 / 10 = 0.001 comes back as 0.01.
  const struct {
    double step;
    bool shift;
    bool control;
    double expected;
  } modified[] = {{1, false, false, 1},
                  {1, true, false, 10},
                  {1, false, true, 0.1},
                  {100, true, false, 500},
                  {0.01, false, true, 0.01}};
  for (const auto& row : modified) {
    EXPECT_DOUBLE_EQ(JogRules::modifiedStep(row.step, row.shift, row.control), row.expected) << row.step;
  }
}

// For mm/s the feed is divided by 60 and shown with one decimal: 1000 / 60 = 16.67 shows as 16.7,
// and 10000 / 60 as 166.7.
TEST(JogRulesTest, TheFeedIsShownAndTypedInTheUsersUnitWithinOneThousandToTenThousandMmPerMin) {
  EXPECT_EQ(JogRules::formatFeed(UnitSystem::mmPerSec, 1000), QStringLiteral("16.7"));
  EXPECT_EQ(JogRules::formatFeed(UnitSystem::mmPerSec, 10000), QStringLiteral("166.7"));
  EXPECT_EQ(JogRules::formatFeed(UnitSystem::mmPerMin, 6000), QStringLiteral("6000"));
  // Typed mm/s values are multiplied by 60 and checked against 1000 to 10000: 16.7 × 60 = 1002
  // passes, 16.6 × 60 = 996 and 167 × 60 = 10020 fail, 100 gives 6000, and 166.7 is taken as the
  // 10000 maximum.
  const struct {
    UnitSystem unit;
    const char* typed;
    std::optional<double> feed;
  } rows[] = {
      {UnitSystem::mmPerMin, "1000", 1000},        {UnitSystem::mmPerMin, "10000", 10000},
      {UnitSystem::mmPerMin, "999", std::nullopt}, {UnitSystem::mmPerMin, "10001", std::nullopt},
      {UnitSystem::mmPerSec, "16.7", 1002},        {UnitSystem::mmPerSec, "166.7", 10000},
      {UnitSystem::mmPerSec, "100", 6000},         {UnitSystem::mmPerSec, "16.6", std::nullopt},
      {UnitSystem::mmPerSec, "167", std::nullopt}, {UnitSystem::mmPerSec, "", std::nullopt},
  };
  for (const auto& row : rows) {
    const std::optional<double> feed = JogRules::parseFeed(row.unit, QString::fromLatin1(row.typed));
    // Presence is asserted first, and a mismatch ends the whole test, so the dereferences below
    // never meet an empty optional.
    ASSERT_EQ(feed.has_value(), row.feed.has_value()) << row.typed;
    if (feed) {
      EXPECT_NEAR(*feed, *row.feed, 0.5) << row.typed;
    }
  }
  // Feeds outside the range are pulled to the nearest bound rather than refused.
  EXPECT_EQ(JogRules::clampFeed(50000), 10000);
  EXPECT_EQ(JogRules::clampFeed(10), 1000);
}

// Each row gives a state, whether an offline job keeps the device busy, the reason expected, and
// whether the jog pad and other actions are enabled. A detached runtime is notAttached before
// anything else, offline work outranks the machine state, and an attached runtime without a status
// is still reading. jogPadEnabled and deviceActionsEnabled take only the state, so the
// offline-busy row still reports both enabled, and only jog leaves the pad enabled while actions
// are off.
TEST(DeviceIdleCheckTest, TheFirstReasonThatAppliesBlocksJogging) {
  // Builds an attached state with the given machine state, or with no status at all for nullopt.
  const auto withState = [](std::optional<GrblState> state) {
    GrblRuntimeState s;
    s.attached = true;
    if (state) s.status = GrblStatus{*state};
    return s;
  };
  const struct {
    GrblRuntimeState state;
    bool busyOffline;
    DeviceIdleBlock block;
    bool padEnabled;
    bool actionsEnabled;
  } rows[] = {
      {GrblRuntimeState{}, false, DeviceIdleBlock::notAttached, false, false},
      {withState(GrblState::idle), true, DeviceIdleBlock::offlineBusy, true, true},
      {withState(std::nullopt), false, DeviceIdleBlock::readingStatus, false, false},
      {withState(GrblState::idle), false, DeviceIdleBlock::none, true, true},
      {withState(GrblState::run), false, DeviceIdleBlock::moving, false, false},
      {withState(GrblState::jog), false, DeviceIdleBlock::moving, true, false},
      {withState(GrblState::hold), false, DeviceIdleBlock::held, false, false},
      {withState(GrblState::alarm), false, DeviceIdleBlock::alarm, false, false},
      {withState(GrblState::door), false, DeviceIdleBlock::doorOpen, false, false},
      {withState(GrblState::home), false, DeviceIdleBlock::homing, false, false},
      {withState(GrblState::sleep), false, DeviceIdleBlock::sleeping, false, false},
      {withState(GrblState::check), false, DeviceIdleBlock::checking, false, false},
      {withState(GrblState::unknown), false, DeviceIdleBlock::unknown, false, false},
  };
  for (const auto& row : rows) {
    // The row's index, taken by pointer difference, identifies a failing row.
    const int line = static_cast<int>(&row - rows);
    EXPECT_EQ(deviceIdleBlock(row.state, row.busyOffline), row.block) << line;
    EXPECT_EQ(jogPadEnabled(row.state), row.padEnabled) << line;
    EXPECT_EQ(deviceActionsEnabled(row.state), row.actionsEnabled) << line;
  }
  const AppLocalizations& l10n = AppLocalizations::of();
  EXPECT_EQ(deviceIdleBlockText(l10n, DeviceIdleBlock::alarm),
            QStringLiteral("The device is in alarm. Unlock it first"));
  // The none reason has no text.
  EXPECT_TRUE(deviceIdleBlockText(l10n, DeviceIdleBlock::none).isEmpty());
}

// A detached runtime asks only when the firmware flag is set. An attached one asks while
// streaming, framing, uploading or reconnecting an offline job, but not once the offline job is
// working.
TEST(DeviceIdleCheckTest, DisconnectingAsksFirstOnlyWhileWorkWouldBeCutOff) {
  // Takes a mutator so each row changes only the one field it tests on top of an attached state.
  const auto with = [](auto change) {
    GrblRuntimeState s;
    s.attached = true;
    change(s);
    return s;
  };
  const struct {
    GrblRuntimeState state;
    bool firmware;
    bool asks;
  } rows[] = {
      {GrblRuntimeState{}, false, false},
      {GrblRuntimeState{}, true, true},
      {with([](GrblRuntimeState& s) { s.streaming = true; }), false, true},
      {with([](GrblRuntimeState& s) { s.jogPreviewing = true; }), false, true},
      {with([](GrblRuntimeState& s) { s.offlinePhase = OfflineJobPhase::uploading; }), false, true},
      {with([](GrblRuntimeState& s) { s.offlinePhase = OfflineJobPhase::reconnecting; }), false, true},
      // Working from the device's storage: it finishes by itself.
      {with([](GrblRuntimeState& s) { s.offlinePhase = OfflineJobPhase::working; }), false, false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(disconnectNeedsConfirm(row.state, row.firmware), row.asks) << (&row - rows);
}

// A missing error reads as no response. An unsupported code is shown as 0x plus upper-case hex
// (0xab becomes 0xAB), while an unknown response's message and a transport message appear as
// received. The connect-failed line exists only when a target is given, and for a simulated
// connection it names Simulated engraver instead of the target text.
TEST(DeviceErrorTextTest, EachKindHasItsTextAndATargetAddsTheConnectFailedLine) {
  const AppLocalizations& l10n = AppLocalizations::of();
  const auto error = [](DeviceErrorKind kind, std::optional<QString> message, std::optional<int> code,
                        std::optional<QString> target) {
    return DeviceError{kind, message, code, target};
  };
  const struct {
    std::optional<DeviceError> error;
    bool simulated;
    QString message;
    std::optional<QString> target;
  } rows[] = {
      {std::nullopt, false, "No response from device", std::nullopt},
      {error(DeviceErrorKind::unsupported, std::nullopt, 0x20, "/dev/ttyUSB0"), false,
       "Unsupported device: 0x20",
       "Failed to connect to /dev/ttyUSB0. Check the port and try again, or select another port."},
      {error(DeviceErrorKind::unsupported, std::nullopt, 0xab, std::nullopt), false,
       "Unsupported device: 0xAB", std::nullopt},
      {error(DeviceErrorKind::unknownResponse, "0x7f", std::nullopt, std::nullopt), false,
       "Unknown response: 0x7f", std::nullopt},
      {error(DeviceErrorKind::switchGrblFailed, std::nullopt, std::nullopt, std::nullopt), false,
       "Failed to switch device to GRBL mode. Please check.", std::nullopt},
      {error(DeviceErrorKind::transport, QStringLiteral("无法打开 COM3"), std::nullopt, "COM3"), false,
       QStringLiteral("无法打开 COM3"),
       "Failed to connect to COM3. Check the port and try again, or select another port."},
      {error(DeviceErrorKind::noResponse, std::nullopt, std::nullopt, QStringLiteral("模拟雕刻机")), true,
       "No response from device",
       "Failed to connect to Simulated engraver. Check the port and try again, or select another port."},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(deviceErrorMessage(l10n, row.error), row.message);
    EXPECT_EQ(deviceConnectFailedText(l10n, row.error, row.simulated), row.target);
  }
}

// Rows come in a fixed order: model, error, GRBL, work area, storage. Unknown fields are left out,
// except the model, which falls back to a dash. The system error is shown in lower-case hex.
TEST(DeviceInfoRowsTest, RowsShowWhatIsKnownInThePagesOrder) {
  CatalogueInstaller::install(QStringLiteral("en"));
  const AppLocalizations& l10n = AppLocalizations::of();
  DeviceInfo full;
  full.modelName = QStringLiteral("Ruva Tern");
  full.systemError = 0x1f;
  full.grblVersion = QStringLiteral("1.1h.20231001");
  full.travelX = 400;
  full.travelY = 300;
  // 15 × 1024 × 1024 bytes shows as 15 MB, so sizes step by 1024.
  full.storageBytes = 15 * 1024 * 1024;
  const std::vector<DeviceInfoRow> rows = deviceInfoRows(l10n, full);
  const std::vector<DeviceInfoRow> expected{{"Model", "Ruva Tern"},
                                            {"Error", "0x1f"},
                                            {"GRBL", "1.1h.20231001"},
                                            {"Work area", "400 × 300 mm"},
                                            {"Storage", "15 MB"}};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(deviceInfoRows(l10n, DeviceInfo{}), (std::vector<DeviceInfoRow>{{"Model", "-"}}));

  // Units change at each power of 1024: 900 stays in bytes, 512 × 1024 is 512 KB, 1536 × 1024 is
  // 1.5 MB, and whole values drop the decimal.
  const struct {
    std::int64_t bytes;
    const char* shown;
  } sizes[] = {{900, "900 B"}, {512 * 1024, "512 KB"}, {1536 * 1024, "1.5 MB"}, {16 * 1024 * 1024, "16 MB"}};
  for (const auto& row : sizes) EXPECT_EQ(formatStorageSize(row.bytes), QString::fromLatin1(row.shown));

  // The reported version is split at its colon: an empty option part is dropped, a non-empty one
  // is shown in parentheses, and a version without a colon passes through.
  const struct {
    const char* reported;
    const char* shown;
  } versions[] = {{"1.1h.20190825:", "1.1h.20190825"},
                  {"1.1h.20190825:LASER", "1.1h.20190825 (LASER)"},
                  {"1.1f", "1.1f"}};
  for (const auto& row : versions) {
    EXPECT_EQ(grblVersionText(QString::fromLatin1(row.reported)), QString::fromLatin1(row.shown))
        << row.reported;
  }
}

// A problem is reported only when access fails with EACCES or EPERM, the owning group can be read,
// and the port names a device node, which COM3 does not; any other case yields nullopt.
TEST(PortPermissionTest, OnlyARefusedNodeNamesTheGroupThatOwnsIt) {
  const struct {
    const char* port;
    int accessError;
    std::optional<QString> group;
    std::optional<PortPermissionProblem> problem;
  } rows[] = {
      {"/dev/ttyUSB0", EACCES, QStringLiteral("dialout"), PortPermissionProblem{"/dev/ttyUSB0", "dialout"}},
      {"/dev/ttyACM0", EPERM, QStringLiteral("uucp"), PortPermissionProblem{"/dev/ttyACM0", "uucp"}},
      {"/dev/ttyUSB0", 0, QStringLiteral("dialout"), std::nullopt},       // may be opened: another cause
      {"/dev/ttyUSB9", ENOENT, QStringLiteral("dialout"), std::nullopt},  // gone, not forbidden
      {"/dev/ttyUSB0", EACCES, std::nullopt, std::nullopt},               // owner unreadable
      {"COM3", EACCES, QStringLiteral("dialout"), std::nullopt},          // no device node
  };
  for (const auto& row : rows) {
    PortNodeProbe probe;
    // The probe's functions capture row by reference and return that row's access error and owning
    // group; they are used only within this iteration.
    probe.accessError = [&row](const QString&) { return row.accessError; };
    probe.owningGroup = [&row](const QString&) { return row.group; };
    EXPECT_EQ(portPermissionProblem(QString::fromLatin1(row.port), probe), row.problem) << row.port;
  }
}

// With capacity 3, the G0 X1 entered twice in a row is stored once, and the oldest line, $I, is
// evicted once a fourth distinct line arrives.
TEST(ConsoleTest, HistoryWalksBackAndForthAndGivesBackWhatWasBeingTyped) {
  ConsoleHistory history(3);
  EXPECT_EQ(history.older(QStringLiteral("x")), QStringLiteral("x"));  // nothing sent yet
  for (const char* line : {"$I", "G0 X1", "G0 X1", "$$", "?"}) history.add(QString::fromLatin1(line));
  EXPECT_EQ(history.lines(), (QStringList{"G0 X1", "$$", "?"}));  // a repeat kept once, the oldest gone

  // Walking up from the draft goes from newest to oldest and stops at the oldest. Walking down
  // comes back through newer lines to the text being typed when the walk began, and then stays
  // there.
  const struct {
    bool up;
    const char* shown;
  } walk[] = {{true, "?"},   {true, "$$"}, {true, "G0 X1"},  {true, "G0 X1"},
              {false, "$$"}, {false, "?"}, {false, "draft"}, {false, "draft"}};
  QString field = QStringLiteral("draft");
  for (const auto& step : walk) {
    field = step.up ? history.older(field) : history.newer(field);
    EXPECT_EQ(field, QString::fromLatin1(step.shown)) << (&step - walk);
  }
}

// A reply without an error text reads ok or error. Received lines come first, one per line, before
// the error. The error is marked with !! and, for a known GRBL error code, followed by its
// meaning; code 99 has none, so only the raw text shows.
TEST(ConsoleTest, RepliesReadAsTheDeviceSaidWithTheMeaningOfGrblErrorCodes) {
  const struct {
    GrblCommandResult result;
    ConsoleEntry entry;
  } rows[] = {
      {{true, std::nullopt, {}}, {ConsoleEntry::Kind::ok, "ok"}},
      {{false, std::nullopt, {}}, {ConsoleEntry::Kind::failed, "error"}},
      {{true, std::nullopt, {"[VER:1.1h.2023:]", "[OPT:VL,15,128]"}},
       {ConsoleEntry::Kind::ok, "[VER:1.1h.2023:]\n[OPT:VL,15,128]"}},
      {{false, QStringLiteral("error:20"), {}},
       {ConsoleEntry::Kind::failed, "!! error:20 (Unsupported or invalid G-code command)"}},
      {{false, QStringLiteral("error:99"), {}}, {ConsoleEntry::Kind::failed, "!! error:99"}},
      {{false, QStringLiteral("disconnected"), {"[MSG:Reset]"}},
       {ConsoleEntry::Kind::failed, "[MSG:Reset]\n!! disconnected"}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(consoleReplyEntry(row.result), row.entry) << row.entry.text.toStdString();
  EXPECT_EQ(consoleSentEntry(QStringLiteral("$$")).text, QStringLiteral("> $$"));

  // Lines to send are trimmed, and the non-ASCII é and the Ctrl-X byte, which GRBL treats as a
  // soft reset, are removed from inside the line; a lone tab leaves nothing to send.
  const struct {
    QString typed;
    QString sent;
  } lines[] = {
      {"  $H ", "$H"}, {QStringLiteral("G0 X1\u00e9"), "G0 X1"}, {QString("G1\x18X2"), "G1X2"}, {"\t", ""}};
  for (const auto& row : lines) EXPECT_EQ(consoleLineToSend(row.typed), row.sent);

  // A code is read only from error: followed by digits, with surrounding spaces allowed; an empty
  // or non-numeric code, an ALARM line, or a code as long as 123456 gives nullopt.
  const struct {
    const char* line;
    std::optional<int> code;
  } codes[] = {{"error:9", 9},
               {" error:20 ", 20},
               {"error:", std::nullopt},
               {"error:x1", std::nullopt},
               {"ALARM:2", std::nullopt},
               {"error:123456", std::nullopt}};
  for (const auto& row : codes) EXPECT_EQ(grblErrorCode(QString::fromLatin1(row.line)), row.code) << row.line;
}

}  // namespace
}  // namespace orbel
