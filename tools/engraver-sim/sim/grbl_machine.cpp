/*
 * Simulates a GRBL controller on the simulated clock. receiveByte acts on realtime bytes at once
 * and buffers the rest in a fixed-size receive buffer. service() takes complete lines, from the
 * host or, while a stored job runs, from runner_, and executes them through interpreter_. It parks
 * each result as the single Pending action until executor_ has accepted its blocks, and only then
 * sends the reply. advance() spends simulated time and nextEventIn() says how much may pass before
 * something changes, so the caller alternates advance and service. boot, softReset, halt and
 * criticalAlarm each clear a different share of this state.
 */
#include "sim/grbl_machine.h"

#include "sim/gcode_words.h"
#include "sim/grbl_codes.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace orbel::sim {

namespace {

const QByteArray kBanner = "Grbl 1.1h ['$' for help]";
const QByteArray kUnlockHint = "[MSG:'$H'|'$X' to unlock]";

QByteArray axes(const SimPoint& p) {
  return QByteArray::number(p.x, 'f', 3) + ',' + QByteArray::number(p.y, 'f', 3) + ',' +
         QByteArray::number(p.z, 'f', 3);
}

QByteArray hexByte(std::uint8_t byte) {
  return QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
}

}  // namespace

// With no configured receive buffer size, 128 bytes are assumed.
GrblMachine::GrblMachine(const SimConfig& config, Hooks hooks)
    : config_(config),
      hooks_(std::move(hooks)),
      settings_(config_),
      interpreter_(settings_, config.takesM7()),
      executor_(settings_, config.timeScale, config.acceleration),
      rxCapacity_(config.rxBuffer > 0 ? config.rxBuffer : 128) {}

void GrblMachine::boot() {
  running_ = true;
  rx_.clear();
  pending_.reset();
  runner_.stop();
  hold_ = check_ = sleep_ = homing_ = critical_ = false;
  executor_.flush();
  executor_.applySpindle(SpindleMode::off, 0);
  executor_.feedOverride = executor_.rapidOverride = executor_.spindleOverride = 100;
  interpreter_.reset();
  interpreter_.syncPosition(executor_.position());
  // With homing enabled the position is unknown at power-up: locked until "$H" or "$X".
  alarm_ = settings_.homingEnabled();
  wcoCounter_ = ovCounter_ = 0;
  emitLine(kBanner);
  if (alarm_) emitLine(kUnlockHint);
}

void GrblMachine::halt() {
  running_ = false;
  rx_.clear();
  pending_.reset();
  runner_.stop();
  executor_.flush();
  executor_.applySpindle(SpindleMode::off, 0);
  interpreter_.syncPosition(executor_.position());
}

SimGrblState GrblMachine::state() const {
  if (sleep_) return SimGrblState::sleep;
  if (alarm_) return SimGrblState::alarm;
  if (homing_) return SimGrblState::home;
  if (check_) return SimGrblState::check;
  if (hold_) return SimGrblState::hold;
  // A block still in the executor decides between Jog and Run; while the stored job is active the
  // state is Run even between blocks.
  if (const MotionBlock* block = executor_.current()) {
    return block->kind == MotionBlock::Kind::jog ? SimGrblState::jog : SimGrblState::run;
  }
  if (runner_.active()) return SimGrblState::run;
  return SimGrblState::idle;
}

bool GrblMachine::busy() const {
  switch (state()) {
    case SimGrblState::run:
    case SimGrblState::hold:
    case SimGrblState::jog:
    case SimGrblState::home:
    case SimGrblState::door:
      return true;
    default:
      return false;
  }
}

QByteArray GrblMachine::statusReport() {
  const SimGrblState s = state();
  QByteArray report = '<' + stateName(s).toLatin1();
  // Hold and Door carry the substate :0.
  if (s == SimGrblState::hold || s == SimGrblState::door) report += ":0";
  const int mask = settings_.statusMask();
  SimPoint p = executor_.position();
  // Bit 0 of the status mask selects machine position; otherwise the work position is the machine
  // position minus the G92 offset. Bit 1 adds the free planner blocks and the free receive-buffer
  // bytes.
  if (mask & 1) {
    report += "|MPos:" + axes(p);
  } else {
    const SimPoint wco = interpreter_.workOffset();
    report += "|WPos:" + axes({p.x - wco.x, p.y - wco.y, p.z - wco.z});
  }
  if (mask & 2) {
    report += "|Bf:" + QByteArray::number(executor_.freeBlocks()) + ',' +
              QByteArray::number(rxCapacity_ - rx_.size());
  }
  double speed = 0;
  // The speed shown is the running block's first power value, zero for a spindle-off block or a
  // laser-mode rapid. When held or idle it is the parser's speed if the spindle is on.
  if (const MotionBlock* block = executor_.current(); block && !hold_) {
    const bool off = block->spindle == SpindleMode::off ||
                     (settings_.laserMode() && block->kind == MotionBlock::Kind::rapid);
    speed = off ? 0 : block->power.front();
  } else if (interpreter_.spindle() != SpindleMode::off) {
    speed = interpreter_.spindleSpeed();
  }
  report += "|FS:" + QByteArray::number(std::llround(executor_.currentRate())) + ',' +
            QByteArray::number(std::llround(speed));
  if (!pins_.isEmpty()) report += "|Pn:" + pins_;
  // GRBL sends the work offset and the overrides only every so many reports.
  const bool isBusy = busy();
  // WCO comes every 10th report when idle or every 30th when busy, and Ov is due one report after
  // each WCO. From boot, report 1 gets WCO and sets the Ov counter to 1, report 2 gets Ov, and
  // then Ov repeats every 10 or 20 reports.
  if (wcoCounter_ > 0) {
    --wcoCounter_;
  } else {
    wcoCounter_ = isBusy ? 29 : 9;
    if (ovCounter_ == 0) ovCounter_ = 1;
    report += "|WCO:" + axes(interpreter_.workOffset());
  }
  if (ovCounter_ > 0) {
    --ovCounter_;
  } else {
    ovCounter_ = isBusy ? 19 : 9;
    report += "|Ov:" + QByteArray::number(executor_.feedOverride) + ',' +
              QByteArray::number(executor_.rapidOverride) + ',' +
              QByteArray::number(executor_.spindleOverride);
    QByteArray accessories;
    if (interpreter_.spindle() == SpindleMode::constant) accessories += 'S';
    if (interpreter_.spindle() == SpindleMode::dynamic) accessories += 'C';
    if (interpreter_.coolant() & 2) accessories += 'F';
    if (interpreter_.coolant() & 1) accessories += 'M';
    if (!accessories.isEmpty()) report += "|A:" + accessories;
  }
  return report + '>';
}

void GrblMachine::receiveByte(std::uint8_t byte) {
  if (!running_) return;
  switch (byte) {
    // '?', '!', '~' and Ctrl-X are acted on at once and never buffered; after a critical alarm
    // only the reset still works.
    case '?':
      if (!critical_) emitLine(statusReport());
      return;
    case '!':
      if (!critical_) feedHold();
      return;
    case '~':
      if (!critical_) cycleStart();
      return;
    case 0x18:
      softReset();
      return;
    default:
      break;
  }
  if (byte >= 0x80) {
    realtime(byte);
    return;
  }
  // The byte is dropped and reported: a full buffer means the host sent more than it was allowed.
  if (rx_.size() >= rxCapacity_) {
    hooks_.violation(
        QStringLiteral("GRBL receive buffer overflow: byte 0x%1 arrived while all %2 bytes were in use "
                       "(the host must count the characters of unanswered lines)")
            .arg(QString::fromLatin1(hexByte(byte)))
            .arg(rxCapacity_));
    return;
  }
  rx_.append(static_cast<char>(byte));
}

void GrblMachine::realtime(std::uint8_t byte) {
  if (critical_) return;
  // Overrides stay within 10 to 200 percent: 195 raised by 10 gives 200.
  auto adjust = [](int& value, int delta, int low, int high) {
    value = std::clamp(value + delta, low, high);
  };
  switch (byte) {
    case 0x84:  // safety door: this board has none
    case 0x9E:  // spindle stop toggle, only meaningful while parked in a hold
    case 0xA0:
    case 0xA1:
      return;
    case 0x85:
      jogCancel();
      return;
    case 0x90:
      executor_.feedOverride = 100;
      return;
    case 0x91:
      adjust(executor_.feedOverride, 10, 10, 200);
      return;
    case 0x92:
      adjust(executor_.feedOverride, -10, 10, 200);
      return;
    case 0x93:
      adjust(executor_.feedOverride, 1, 10, 200);
      return;
    case 0x94:
      adjust(executor_.feedOverride, -1, 10, 200);
      return;
    case 0x95:
      executor_.rapidOverride = 100;
      return;
    case 0x96:
      executor_.rapidOverride = 50;
      return;
    case 0x97:
      executor_.rapidOverride = 25;
      return;
    case 0x99:
      executor_.spindleOverride = 100;
      return;
    case 0x9A:
      adjust(executor_.spindleOverride, 10, 10, 200);
      return;
    case 0x9B:
      adjust(executor_.spindleOverride, -10, 10, 200);
      return;
    case 0x9C:
      adjust(executor_.spindleOverride, 1, 10, 200);
      return;
    case 0x9D:
      adjust(executor_.spindleOverride, -1, 10, 200);
      return;
    default:
      // A maker board separates its frames before this point, so any other high byte is text that
      // a real controller would silently throw away (or worse, take for an override).
      if (config_.makerProtocol()) {
        hooks_.violation(QStringLiteral("byte 0x%1 is no GRBL realtime command; the controller drops it "
                                        "(a non-ASCII character in a command line?)")
                             .arg(QString::fromLatin1(hexByte(byte))));
      }
      return;
  }
}

void GrblMachine::feedHold() {
  if (alarm_ || homing_ || sleep_) return;
  // A hold during a jog cancels the jog instead.
  if (state() == SimGrblState::jog) {
    jogCancel();
    return;
  }
  hold_ = true;
  executor_.setHold(true);
  runner_.setHold(true);
}

void GrblMachine::cycleStart() {
  if (!hold_) return;
  hold_ = false;
  executor_.setHold(false);
  runner_.setHold(false);
}

void GrblMachine::jogCancel() {
  const MotionBlock* block = executor_.current();
  if (!block || block->kind != MotionBlock::Kind::jog) return;
  // The machine stays in Jog while it brakes; the parser learns where it stopped afterwards.
  executor_.stopJog(settings_.value(120), settings_.value(121), settings_.value(122));
  // If braking is still under way, advance() syncs the parser once it ends.
  if (!executor_.stoppingJog()) interpreter_.syncPosition(executor_.position());
}

void GrblMachine::softReset() {
  if (!running_) return;
  // Stopping a moving machine loses its position: GRBL locks it with an alarm.
  const bool moving = (executor_.current() != nullptr && !hold_) || homing_;
  const int alarm = homing_ ? grbl_alarm::homingFailReset : moving ? grbl_alarm::abortCycle : 0;
  runner_.stop();
  executor_.flush();
  executor_.applySpindle(SpindleMode::off, 0);
  executor_.feedOverride = executor_.rapidOverride = executor_.spindleOverride = 100;
  interpreter_.reset();
  interpreter_.syncPosition(executor_.position());
  rx_.clear();
  pending_.reset();
  // Waking from sleep leaves the machine locked, without an ALARM line.
  if (sleep_) alarm_ = true;
  hold_ = check_ = sleep_ = homing_ = critical_ = false;
  if (alarm) {
    alarm_ = true;
    emitLine("ALARM:" + QByteArray::number(alarm));
  }
  wcoCounter_ = ovCounter_ = 0;
  emitLine(kBanner);
  if (alarm_) emitLine(kUnlockHint);
}

// Unlike a soft reset, this keeps the receive buffer and the modal state, and critical_ stops
// service() and the realtime commands until a soft reset.
void GrblMachine::criticalAlarm(int code) {
  runner_.stop();
  executor_.flush();
  executor_.applySpindle(SpindleMode::off, 0);
  interpreter_.syncPosition(executor_.position());
  pending_.reset();
  alarm_ = true;
  critical_ = true;
  emitLine("ALARM:" + QByteArray::number(code));
  emitLine("[MSG:Reset to continue]");
}

void GrblMachine::service() {
  if (!running_) return;
  // Loops until no line can be taken and the pending action cannot move on; one call may execute
  // many lines.
  while (!critical_ && !sleep_) {
    // While the board runs its own job the host's lines are answered at once, never queued
    // behind the job's.
    if (runner_.active() && takeHostLine()) continue;
    if (pending_) {
      if (!progressPending()) break;
      continue;
    }
    if (takeHostLine()) continue;
    if (takeJobLine()) continue;
    break;
  }
  updateRunner();
}

bool GrblMachine::takeHostLine() {
  qsizetype end = -1;
  for (qsizetype i = 0; i < rx_.size(); ++i) {
    // A line ends at the first CR or LF, so CRLF leaves an empty line that is answered with ok.
    if (rx_[i] == '\n' || rx_[i] == '\r') {
      end = i;
      break;
    }
  }
  if (end < 0) return false;
  const QByteArray raw = rx_.left(end);
  rx_.remove(0, end + 1);
  received_.append(raw);
  ++hostLines_;
  // Fault injection: the configured host line, counting from 1, gets the configured error instead
  // of being run.
  if (config_.faults.errorLine > 0 && hostLines_ == config_.faults.errorLine) {
    emitLine("error:" + QByteArray::number(config_.faults.errorCode));
    return true;
  }
  executeLine(raw, false, -1);
  return true;
}

bool GrblMachine::takeJobLine() {
  if (!runner_.active()) return false;
  QByteArray line;
  std::int64_t end = 0;
  if (!runner_.nextLine(line, end)) return false;
  ++jobLine_;
  jobLines_.append(line);
  executeLine(line, true, end);
  return true;
}

void GrblMachine::replyTo(bool fromJob, const QByteArray& text, const QByteArray& line) {
  // Job lines are never answered to the host; a refusal of one is reported as a violation.
  if (!fromJob) {
    emitLine(text);
  } else if (text != "ok") {
    hooks_.violation(QStringLiteral("stored job line %1 \"%2\" was refused with %3")
                         .arg(jobLine_)
                         .arg(QString::fromLatin1(line), QString::fromLatin1(text)));
  }
}

void GrblMachine::reply(const Pending& pending, const QByteArray& text) {
  replyTo(pending.fromJob, text, QByteArray());
}

void GrblMachine::executeLine(const QByteArray& raw, bool fromJob, std::int64_t sourceEnd) {
  const CleanLine clean = cleanGcodeLine(raw);
  const auto error = [&](int code) { replyTo(fromJob, "error:" + QByteArray::number(code), raw); };
  // The checks run in this order, so an overlong line is refused before anything else, and $
  // commands pass even in an alarm or during a job.
  if (clean.overflow) return error(grbl_error::overflow);
  if (clean.text.isEmpty()) return replyTo(fromJob, "ok", raw);
  if (clean.text.startsWith('$')) return executeSystem(clean.text, fromJob);
  if (!fromJob && runner_.active()) return error(grbl_error::idleError);
  if (alarm_ || state() == SimGrblState::jog) return error(grbl_error::systemGcLock);
  GcodeAction action = interpreter_.execute(clean.text, sourceEnd);
  if (action.error) return error(action.error);
  // Check mode validates the line and updates the parser but queues nothing.
  if (check_) return replyTo(fromJob, "ok", raw);
  queueAction(std::move(action), fromJob, sourceEnd);
}

void GrblMachine::queueAction(GcodeAction action, bool fromJob, std::int64_t sourceEnd) {
  Pending p;
  p.fromJob = fromJob;
  p.sourceEnd = sourceEnd;
  p.sync = action.sync;
  p.spindle = action.spindle;
  p.spindleSpeed = action.spindleSpeed;
  // Dwell seconds become microsecond ticks scaled by timeScale: P0.5 at scale 1 is 500000. A
  // negative scale gives no dwell.
  p.dwellLeft = SimDuration(std::llround(action.dwellSeconds * 1e6 * std::max(0.0, config_.timeScale)));
  p.blocks.assign(action.blocks.begin(), action.blocks.end());
  p.softLimitHit = action.softLimitHit;
  p.pause = action.pause;
  pending_ = std::move(p);
}

bool GrblMachine::progressPending() {
  Pending& p = *pending_;
  // A sync waits for the executor to empty before the spindle change and an M0 hold take effect.
  if (p.sync && !p.synced) {
    if (!executor_.idle()) return false;
    if (p.spindle) executor_.applySpindle(*p.spindle, p.spindleSpeed);
    p.synced = true;
    if (p.pause) {
      hold_ = true;
      executor_.setHold(true);
      runner_.setHold(true);
    }
  }
  // advance() counts the dwell down; no block is queued before it ends.
  if (p.dwellLeft.count() > 0) return false;
  // Blocks move over as room frees up; the reply waits until the last one is in the executor.
  while (!p.blocks.empty() && !executor_.full()) {
    executor_.push(p.blocks.front());
    p.blocks.pop_front();
  }
  if (!p.blocks.empty()) return false;
  // The in-range blocks are queued by now; criticalAlarm flushes them and locks the machine.
  if (p.softLimitHit) {
    criticalAlarm(grbl_alarm::softLimit);
    return false;
  }
  // Homing finishes only when motion has stopped; the new position is the origin.
  if (p.homing) {
    if (!executor_.idle()) return false;
    homing_ = false;
    executor_.setPosition({});
    interpreter_.syncPosition(executor_.position());
  }
  const Pending done = std::move(p);
  pending_.reset();
  // A job line counts as done here only if the executor is already idle; otherwise updateRunner
  // marks it as its blocks finish.
  if (done.fromJob && executor_.idle() && runner_.active()) runner_.markDone(done.sourceEnd);
  reply(done, done.reply);
  return true;
}

SimDuration GrblMachine::advance(SimDuration dt) {
  if (!running_) return dt;
  // During a dwell only the dwell is spent, and at most what is left of it, so the caller gets
  // control back when it ends.
  if (pending_ && pending_->dwellLeft.count() > 0 && (!pending_->sync || pending_->synced)) {
    const SimDuration used = std::min(dt, pending_->dwellLeft);
    executor_.advance(used);
    pending_->dwellLeft -= used;
    return used;
  }
  const bool stopping = executor_.stoppingJog();
  const SimDuration used = executor_.advance(dt);
  // A jog that finished braking during this step gives the parser its real stop position.
  if (stopping && !executor_.stoppingJog()) interpreter_.syncPosition(executor_.position());
  updateRunner();
  return used;
}

std::optional<SimDuration> GrblMachine::nextEventIn() const {
  if (!running_) return std::nullopt;
  if (pending_ && pending_->dwellLeft.count() > 0 && (!pending_->sync || pending_->synced)) {
    return pending_->dwellLeft;
  }
  return executor_.timeToBlockEnd();
}

void GrblMachine::updateRunner() {
  if (!runner_.active()) return;
  runner_.markDone(executor_.lastSourceEnd());
  // Once nothing is queued or pending, every consumed line is done, and the job ends when all
  // lines were consumed.
  const bool still = executor_.idle() && !pending_;
  if (still) runner_.markDone(runner_.consumed());
  if (still && runner_.allConsumed()) runner_.finish();
}

}  // namespace orbel::sim
