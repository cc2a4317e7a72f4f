/*
 * Simulates the board's maker-protocol endpoint. handle dispatches each frame by command to
 * identify, information, control or transfer handling, which answer through hooks_.send and report
 * bad frames through hooks_.violation. The endpoint tracks the running application and power
 * state, and boots or halts the GRBL machine as the board enters or leaves that application.
 * Transfer frames drive the flow device's upload. Status replies combine the flow record with the
 * GRBL job runner's progress and state, and startStoredJob starts that runner either on a finished
 * stored job or on an upload still being written.
 */
#include "sim/maker_endpoint.h"

#include "connection/protocol/byte_utils.h"
#include "sim/grbl_codes.h"

namespace orbel::sim {

namespace {

QString hexPayload(const RuvaFrame& frame) {
  return QString::fromLatin1(frame.payload.toHex(' '));
}

// Matches only when the payload has exactly these bytes in order.
bool payloadIs(const RuvaFrame& frame, std::initializer_list<std::uint8_t> bytes) {
  if (frame.payload.size() != static_cast<qsizetype>(bytes.size())) return false;
  qsizetype i = 0;
  for (const std::uint8_t b : bytes) {
    if (static_cast<std::uint8_t>(frame.payload[i++]) != b) return false;
  }
  return true;
}

// Latin-1 text cut or space-padded to `size` bytes: "AB" at size 4 becomes "AB  ".
QByteArray fixedText(const QString& text, int size) {
  return text.toLatin1().left(size).leftJustified(size, ' ');
}

}  // namespace

MakerEndpoint::MakerEndpoint(const SimConfig& config, GrblMachine& grbl, FlowDevice& flow, Hooks hooks)
    : config_(config), grbl_(grbl), flow_(flow), hooks_(std::move(hooks)), apps_(config.apps) {
  bundleChannel_ = config.bundleChannel;
  bundleVersion_[0] = config.bundleMajor;
  bundleVersion_[1] = config.bundleMinor;
  bundleVersion_[2] = config.bundlePatch;
}

void MakerEndpoint::powerUp() {
  // Without the maker protocol the board is always in GRBL and always powered.
  app_ = config_.makerProtocol() ? config_.startApp : app_code::grbl;
  poweredOn_ = config_.poweredOn || !config_.makerProtocol();
  if (app_ == app_code::grbl && poweredOn_) {
    grbl_.boot();
    if (config_.busyJobBytes > 0) startBusyJob();
  }
}

void MakerEndpoint::startBusyJob() {
  // Slow moves, so the job is still running when the host asks.
  const QByteArray lines = QByteArrayLiteral("G1 X10 F60\nG1 X0\n");
  busyJob_.clear();
  while (busyJob_.size() < config_.busyJobBytes) busyJob_ += lines;
  // For example, 30 requested bytes repeat the 18-byte pair to 36, then cut to 30, leaving a last
  // line without its feed, which the runner still accepts once everything is available.
  busyJob_.truncate(config_.busyJobBytes);
  const std::int64_t size = busyJob_.size();
  // busyJob_ is the storage the runner reads through its pointer, so it must stay unchanged while
  // the job runs; all of it is available from the start.
  grbl_.startJob(&busyJob_, 0, size, [size] { return size; });
}

bool MakerEndpoint::grblBusy() const {
  // The board counts as busy while a stored job is active, or while the machine moves, homes or
  // holds.
  const SimGrblState s = grbl_.state();
  return grbl_.runner().active() || s == SimGrblState::run || s == SimGrblState::jog ||
         s == SimGrblState::home || s == SimGrblState::hold;
}

void MakerEndpoint::handle(const RuvaFrame& frame, bool intact) {
  switch (frame.cmd) {
    case 0x00:
      return identify(frame);
    case 0x10:
      return info(frame);
    case 0x20:
      return control(frame);
    case 0x30:
      return transfer(frame, intact);
    default:
      hooks_.violation(QStringLiteral("frame with unknown command 0x%1: %2")
                           .arg(frame.cmd, 2, 16, QLatin1Char('0'))
                           .arg(hexPayload(frame)));
  }
}

void MakerEndpoint::identify(const RuvaFrame& frame) {
  if (frame.ver != 1 || !payloadIs(frame, {0x01, 0x5A, 0xA5})) {
    hooks_.violation(QStringLiteral("malformed identify request: ver %1, payload %2")
                         .arg(frame.ver)
                         .arg(hexPayload(frame)));
    return;
  }
  QByteArray payload;
  // The reply echoes the first request byte and adds the configured model code.
  payload.append(char(0x01)).append(static_cast<char>(*config_.modelCode));
  hooks_.send(RuvaFrame{0x00, 1, payload, RuvaFrameTail::fixed});
}

void MakerEndpoint::sendInfo(std::uint8_t ver, const QByteArray& payload) {
  hooks_.send(RuvaFrame{0x10, ver, payload, RuvaFrameTail::fixed});
}

void MakerEndpoint::info(const RuvaFrame& frame) {
  if (frame.ver == 0 && flow::isStatusRequest(frame.payload)) return sendFlowStatus();
  // Other information requests must be exactly three bytes: 0x01, a selector and 0x00.
  if (frame.ver != 0 || frame.payload.size() != 3 || frame.payload[0] != 0x01 || frame.payload[2] != 0x00) {
    hooks_.violation(QStringLiteral("malformed information request: %1").arg(hexPayload(frame)));
    return;
  }
  switch (static_cast<std::uint8_t>(frame.payload[1])) {
    case 0x01: {  // base information
      LittleEndianWriter w;
      w.addUint8(0x01).addUint8(0x01).addUint8(0).addUint8(0).addUint8(0);
      w.addUint8(config_.hardwareMajor).addUint8(config_.hardwareMinor).addUint8(config_.hardwarePatch);
      w.addAll(fixedText(config_.serial, 8));
      return sendInfo(0, w.bytes());
    }
    case 0x02:
      return sendInfo(static_cast<std::uint8_t>(config_.extendedInfoVersion), extendedInfo());
    case 0x08:
      return sendInfo(0, appTable());
    case 0x10: {  // system status
      LittleEndianWriter w;
      w.addUint8(0x01).addUint8(0x10).addUint8(0).addUint8(static_cast<std::uint8_t>(app_));
      // The power word is 0 when powered and 1 when off.
      w.addUint16LE(poweredOn_ ? 0 : 1).addUint16LE(0);
      return sendInfo(0, w.bytes());
    }
    default:
      hooks_.violation(QStringLiteral("unknown information request: %1").arg(hexPayload(frame)));
  }
}

QByteArray MakerEndpoint::extendedInfo() const {
  LittleEndianWriter w;
  w.addUint8(0x01).addUint8(0x02).addUint8(0).addUint8(0);
  w.addUint32LE(0x0000F103).addUint32LE(512 * 1024);
  // A negative configured storage size is reported as 0.
  w.addUint32LE(static_cast<std::uint32_t>(std::max<std::int64_t>(0, config_.storageSize)));
  w.addAll(fixedText(QStringLiteral("SIMMCU"), 6)).addAll(fixedText(QStringLiteral("SIMFLASH"), 12));
  w.addAll(QByteArray(6, '\0'));
  if (config_.extendedInfoVersion >= 2) {
    // The valid size never exceeds the storage size, and both it and the block size are 0 without
    // storage.
    const std::int64_t valid =
        config_.storageSize > 0 ? std::min(config_.storageValidSize, config_.storageSize) : 0;
    w.addUint32LE(static_cast<std::uint32_t>(valid));
    w.addUint32LE(static_cast<std::uint32_t>(config_.storageSize > 0 ? config_.blockSize : 0));
  }
  return w.takeBytes();
}

QByteArray MakerEndpoint::appTable() const {
  LittleEndianWriter w;
  w.addUint8(0x01).addUint8(0x08).addUint8(static_cast<std::uint8_t>(app_));
  // The count includes the bundle entry written first, ahead of the configured applications.
  w.addUint8(static_cast<std::uint8_t>(apps_.size() + 1));
  const auto entry = [&](int code, int major, int minor, int patch, std::uint32_t info) {
    w.addUint8(static_cast<std::uint8_t>(code)).addUint8(major).addUint8(minor).addUint8(patch);
    w.addUint32LE(0).addUint32LE(0).addUint32LE(info);
  };
  // Channel in the low byte, then major, minor and patch: channel 2 with 1.3.5 packs to
  // 0x05030102.
  const std::uint32_t bundle = static_cast<std::uint32_t>(bundleChannel_ & 0xFF) |
                               static_cast<std::uint32_t>(bundleVersion_[0] & 0xFF) << 8 |
                               static_cast<std::uint32_t>(bundleVersion_[1] & 0xFF) << 16 |
                               static_cast<std::uint32_t>(bundleVersion_[2] & 0xFF) << 24;
  entry(app_code::bundle, bundleVersion_[0], bundleVersion_[1], bundleVersion_[2], bundle);
  for (const SimAppEntry& app : apps_) entry(app.code, app.major, app.minor, app.patch, app.info);
  return w.takeBytes();
}

void MakerEndpoint::control(const RuvaFrame& frame) {
  const QByteArray& p = frame.payload;
  if (frame.ver == 0 && p.size() == 3 && p[0] == 0x01 && p[2] == 0x00) {
    const int code = static_cast<std::uint8_t>(p[1]);
    // Switching happens after kSwitchDelay, so frames arriving before then still reach the old
    // application.
    hooks_.later(kSwitchDelay, [this, code] { switchTo(code); });
    return;
  }
  if (frame.ver == 0 && payloadIs(frame, {0x02, 0x01, 0x00})) {
    // The delayed power-on does nothing when already powered, so a repeated request boots GRBL
    // only once.
    hooks_.later(kPowerDelay, [this] {
      if (poweredOn_) return;
      poweredOn_ = true;
      if (app_ == app_code::grbl) grbl_.boot();
    });
    return;
  }
  // A five-byte form sets the reported bundle channel and version.
  if (frame.ver == 0 && p.size() == 5 && p[0] == 0x08) {
    bundleChannel_ = static_cast<std::uint8_t>(p[1]);
    for (int i = 0; i < 3; ++i) bundleVersion_[i] = static_cast<std::uint8_t>(p[2 + i]);
    return;
  }
  hooks_.violation(QStringLiteral("malformed control frame: %1").arg(hexPayload(frame)));
}

void MakerEndpoint::switchTo(int code) {
  // The switch is skipped for the current application, when switching is configured to be ignored,
  // and for any code not in the table; GRBL must be in the table for a switch back to reach it.
  if (code == app_) return;
  if (config_.switchIgnored) return;
  bool present = false;
  for (const SimAppEntry& app : apps_) present = present || app.code == code;
  if (!present) return;  // the board has no such application and stays where it is
  if (app_ == app_code::grbl) grbl_.halt();
  app_ = code;
  if (app_ == app_code::grbl && poweredOn_) grbl_.boot();
}

void MakerEndpoint::setAppEntry(const SimAppEntry& entry) {
  for (SimAppEntry& app : apps_) {
    if (app.code == entry.code) {
      app = entry;
      return;
    }
  }
  apps_.push_back(entry);
}

void MakerEndpoint::restart() {
  if (app_ == app_code::grbl) grbl_.halt();
  // Clearing the application and power first lets powerUp choose them from the configuration as at
  // a cold start.
  app_ = 0;
  poweredOn_ = false;
  powerUp();
}

void MakerEndpoint::transfer(const RuvaFrame& frame, bool intact) {
  if (frame.payload.isEmpty() || frame.ver != 0) {
    hooks_.violation(
        QStringLiteral("malformed transfer frame: ver %1, payload %2").arg(frame.ver).arg(hexPayload(frame)));
    return;
  }
  const auto kind = static_cast<std::uint8_t>(frame.payload[0]);
  if (kind >= 0x01 && kind <= 0x03) {
    // Requests 0x01–0x03 go to the flash handler when one is set.
    if (flash_) return flash_(frame);
    hooks_.violation(
        QStringLiteral("flash request 0x%1 is not simulated").arg(kind, 2, 16, QLatin1Char('0')));
    return;
  }
  const SimTime now = hooks_.now();
  switch (kind) {
    case flow::kBegin:
      if (const auto begin = flow::parseBegin(frame.payload)) {
        // The flag passed to begin is true when GRBL is not the running application, is not
        // running, or is busy.
        flow_.begin(*begin, app_ != app_code::grbl || !grbl_.running() || grblBusy(), now);
        return sendFlowStatus();
      }
      break;
    case flow::kData:
      if (const auto data = flow::parseData(frame.payload)) {
        ++dataFrames_;
        const int nth = config_.faults.dropEveryNthData;
        // Data frames are counted from 1: with nth 3, frames 3, 6, 9… are dropped before the flow
        // device sees them.
        if (nth > 0 && dataFrames_ % static_cast<std::uint64_t>(nth) == 0) {
          ++injectedDrops_;  // lost on the way: the board never sees it
          return;
        }
        flow_.data(*data, intact, now);
        return;  // DATA is never answered
      }
      break;
    case flow::kEnd:
      if (const auto tag = flow::parseClose(frame.payload)) {
        flow_.end(*tag, now);
        return sendFlowStatus();
      }
      break;
    case flow::kAbort:
      if (const auto tag = flow::parseClose(frame.payload)) {
        // Checked before abort changes the flow state: a runner playing this upload while it is
        // written stops if the abort leaves the flow idle.
        const bool runningThisJob = flow_.workWhileWriting() && grbl_.runner().active();
        flow_.abort(*tag);
        if (runningThisJob && flow_.state() == flow::State::idle) grbl_.runner().stop();
        return sendFlowStatus();
      }
      break;
    default:
      break;
  }
  // Frames whose kind is unknown or whose payload fails to parse end here.
  hooks_.violation(QStringLiteral("malformed flow frame: %1").arg(hexPayload(frame)));
}

flow::StatusRecord MakerEndpoint::flowRecord() const {
  flow::StatusRecord record = flow_.record();
  const JobRunner& runner = grbl_.runner();
  switch (runner.state()) {
    case JobRunner::State::idle:
      record.work = flow::Work::idle;
      break;
    case JobRunner::State::playing:
      record.work = flow::Work::playing;
      break;
    case JobRunner::State::hold:
      record.work = flow::Work::hold;
      break;
    case JobRunner::State::finished:
      record.work = flow::Work::finished;
      break;
  }
  record.workTotal = static_cast<std::uint32_t>(runner.total());
  record.workDone = static_cast<std::uint32_t>(runner.done());
  // 0xFF marks GRBL not running; totals are cut to 32 bits.
  record.grbl = grbl_.running() ? stateCode(grbl_.state()) : 0xFF;
  return record;
}

void MakerEndpoint::sendFlowStatus() {
  hooks_.send(RuvaFrame{0x10, 0, flow::encodeStatus(flowRecord()), RuvaFrameTail::fixed});
}

int MakerEndpoint::startStoredJob() {
  // Configured faults come first: a forced error code, or an ok that starts nothing.
  if (config_.recRunError) return config_.recRunError;
  if (config_.recRunIgnored) return 0;
  if (flow_.workWhileWriting()) {
    // While writing, the runner reads only the bytes committed so far.
    grbl_.startJob(&flow_.storage(), flow_.sessionStart(), flow_.sessionLength(),
                   [this] { return flow_.committed(); });
    return 0;
  }
  // Outside that mode, a job cannot start while an upload is in progress or done but not yet
  // stored.
  if (flow_.state() == flow::State::receiving || flow_.state() == flow::State::done)
    return grbl_error::idleError;
  if (const auto job = flow_.storedJob()) {
    // An empty Available makes the runner treat the whole length as stored.
    grbl_.startJob(&flow_.storage(), job->start, job->length, {});
    return 0;
  }
  return grbl_error::invalidStatement;
}

}  // namespace orbel::sim
