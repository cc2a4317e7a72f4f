// The "$" system commands of the GRBL machine.
#include "sim/gcode_words.h"
#include "sim/grbl_codes.h"
#include "sim/grbl_machine.h"

namespace orbel::sim {

namespace {

// Every coordinate-system, offset and probe report that is not kept by the interpreter shows this
// all-zero triple, in the three-decimal form GRBL uses.
QByteArray zeroAxes() {
  return "0.000,0.000,0.000";
}

}  // namespace

// The executor's source offset and the job line counter are cleared before the runner starts, so
// the new job's offsets and line numbers count from zero.
void GrblMachine::startJob(const QByteArray* storage, std::int64_t start, std::int64_t length,
                           JobRunner::Available available) {
  executor_.resetSourceEnd();
  jobLine_ = 0;
  runner_.start(storage, start, length, std::move(available));
}

// `c` is the cleaned line. Each branch ends with one ok or error through replyTo, or with queued
// work that replies later. The exact "$N" check comes before the "$Nx=line" and "$N=value" checks,
// which would otherwise also match it.
void GrblMachine::executeSystem(const QByteArray& c, bool fromJob) {
  const auto ok = [&] { replyTo(fromJob, "ok", c); };
  const auto error = [&](int code) { replyTo(fromJob, "error:" + QByteArray::number(code), c); };
  // The state is taken once, before any branch changes alarm, check or sleep flags.
  const SimGrblState s = state();
  const bool idleOrAlarm = s == SimGrblState::idle || s == SimGrblState::alarm;

  // While the board runs its stored job, only the harmless reports are open to the host.
  if (!fromJob && runner_.active() && c != "$" && c != "$I" && c != "$G" && c != "$#") {
    return error(grbl_error::idleError);
  }
  if (c == "$") {
    emitLine("[HLP:$$ $# $G $I $N $x=val $Nx=line $J=line $SLP $C $X $H ~ ! ? ctrl-x]");
    return ok();
  }
  if (c == "$$") {
    // "$$" is refused only while moving or holding; idle, alarm, check and sleep may list.
    if (s == SimGrblState::run || s == SimGrblState::hold || s == SimGrblState::jog) {
      return error(grbl_error::idleError);
    }
    for (const QByteArray& line : settings_.listing()) emitLine(line);
    return ok();
  }
  if (c == "$#") {
    for (const char* wcs : {"G54", "G55", "G56", "G57", "G58", "G59", "G28", "G30"}) {
      emitLine(QByteArray("[") + wcs + ':' + zeroAxes() + ']');
    }
    const SimPoint o = interpreter_.workOffset();
    // G92 is the only offset taken from the interpreter.
    emitLine("[G92:" + QByteArray::number(o.x, 'f', 3) + ',' + QByteArray::number(o.y, 'f', 3) + ',' +
             QByteArray::number(o.z, 'f', 3) + ']');
    emitLine("[TLO:0.000]");
    emitLine("[PRB:" + zeroAxes() + ":0]");
    return ok();
  }
  if (c == "$G") {
    emitLine(interpreter_.parserStateReport());
    return ok();
  }
  if (c == "$I") {
    emitLine("[VER:1.1h.20190825:]");
    // The last field reports the machine's own receive-buffer capacity.
    emitLine(QByteArray("[OPT:") + (config_.mistCoolant ? "VML" : "VL") + ",15," +
             QByteArray::number(rxCapacity_) + ']');
    return ok();
  }
  if (c == "$N") {
    emitLine("$N0=");
    emitLine("$N1=");
    return ok();
  }
  if (c == "$X") {
    // Without an alarm "$X" still answers ok, just without the message.
    if (alarm_) {
      emitLine("[MSG:Caution: Unlocked]");
      alarm_ = false;
    }
    return ok();
  }
  if (c == "$H") {
    if (!settings_.homingEnabled()) return error(grbl_error::settingDisabled);
    if (!idleOrAlarm) return error(grbl_error::idleError);
    alarm_ = false;
    homing_ = true;
    // No reply is sent here: the pending homing entry carries the default "ok", so the reply goes
    // out from that entry, not now.
    Pending p;
    p.fromJob = fromJob;
    p.homing = true;
    MotionBlock block;
    block.kind = MotionBlock::Kind::homing;
    block.target = {};
    p.blocks.push_back(block);
    pending_ = std::move(p);
    return;
  }
  if (c == "$C") {
    // A second "$C" turns check mode off: it answers ok first, then soft-resets.
    if (check_) {
      emitLine("[MSG:Disabled]");
      ok();
      softReset();
      return;
    }
    if (s != SimGrblState::idle) return error(grbl_error::idleError);
    check_ = true;
    emitLine("[MSG:Enabled]");
    return ok();
  }
  if (c == "$SLP") {
    ok();
    executor_.flush();
    executor_.applySpindle(SpindleMode::off, 0);
    interpreter_.syncPosition(executor_.position());
    sleep_ = true;
    emitLine("[MSG:Sleeping]");
    return;
  }
  if (c == "$REC/RUN") {
    if (fromJob) return error(grbl_error::idleError);
    if (alarm_) return error(grbl_error::systemGcLock);
    if (s != SimGrblState::idle) return error(grbl_error::idleError);
    // Without a hook the command is invalid; the hook gives 0 on success.
    const int code = hooks_.startStoredJob ? hooks_.startStoredJob() : grbl_error::invalidStatement;
    return code ? error(code) : ok();
  }
  if (c.startsWith("$J=")) {
    if (s != SimGrblState::idle && s != SimGrblState::jog) return error(grbl_error::idleError);
    GcodeAction action = interpreter_.jog(c.mid(3));
    if (action.error) return error(action.error);
    // Jogs have no stored-job offset, hence -1.
    queueAction(std::move(action), fromJob, -1);
    return;
  }
  // "$Nx=line": start-up lines are accepted and not run.
  if (c.size() > 3 && c.startsWith("$N") && c[2] >= '0' && c[2] <= '9' && c.contains('=')) {
    // For example, "$N0=G20" gets ok when idle or in alarm, and nothing is stored.
    if (!idleOrAlarm) return error(grbl_error::idleError);
    return ok();
  }
  // "$N=value".
  const qsizetype eq = c.indexOf('=');
  // For example, "$110=5000" gives number 110 and text "5000". "$=1" has eq 1 and is invalid, and
  // "$x=1" fails the number parse.
  if (eq > 1) {
    bool isNumber = false;
    const int number = c.mid(1, eq - 1).toInt(&isNumber);
    if (!isNumber) return error(grbl_error::invalidStatement);
    if (!idleOrAlarm) return error(grbl_error::idleError);
    const int code = settings_.write(number, c.mid(eq + 1));
    return code ? error(code) : ok();
  }
  return error(grbl_error::invalidStatement);
}

}  // namespace orbel::sim
