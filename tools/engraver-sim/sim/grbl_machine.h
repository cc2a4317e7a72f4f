#pragma once

#include "sim/gcode_interpreter.h"
#include "sim/grbl_settings.h"
#include "sim/job_runner.h"
#include "sim/motion_executor.h"
#include "sim/sim_config.h"

#include <QByteArray>
#include <QList>
#include <deque>
#include <functional>
#include <optional>

namespace orbel::sim {

// The GRBL 1.1 controller of the board's "grbl" application: the serial receive buffer, realtime
// bytes, line replies, "$" commands, the G-code interpreter, the planner, alarms, homing, jogging and
// the stored-job runner. It does no I/O: bytes come in through receiveByte, lines go out through the
// output function, and time passes only through advance.
class GrblMachine {
 public:
  struct Hooks {
    std::function<void(const QByteArray&)> output;  // one line, without its line end
    std::function<void(const QString&)> violation;
    // "$REC/Run": starts the stored job on this machine, or gives a GRBL error code.
    std::function<int()> startStoredJob;
  };

  GrblMachine(const SimConfig& config, Hooks hooks);

  // The application starts: power-up banner, and the alarm when homing is required.
  void boot();
  // The application stops (the board switched to another one): everything in flight is dropped.
  void halt();
  bool running() const { return running_; }

  void receiveByte(std::uint8_t byte);
  // Takes every line it can: replies, queues motion, runs stored-job lines.
  void service();
  // Motion and dwell for at most `dt`; returns the time used (less when a block or dwell ends).
  SimDuration advance(SimDuration dt);
  std::optional<SimDuration> nextEventIn() const;

  SimGrblState state() const;
  SimPoint position() const { return executor_.position(); }
  SimPoint workOffset() const { return interpreter_.workOffset(); }
  const GrblSettings& settings() const { return settings_; }
  const GcodeInterpreter& interpreter() const { return interpreter_; }
  const MotionExecutor& executor() const { return executor_; }
  MotionExecutor& executor() { return executor_; }
  // Starts the stored-job runner over `length` bytes of `storage` from `start`.
  void startJob(const QByteArray* storage, std::int64_t start, std::int64_t length,
                JobRunner::Available available);
  JobRunner& runner() { return runner_; }
  const JobRunner& runner() const { return runner_; }
  int rxUsed() const { return static_cast<int>(rx_.size()); }
  int rxCapacity() const { return rxCapacity_; }
  const QList<QByteArray>& receivedLines() const { return received_; }
  // The lines of stored jobs as the runner handed them over, in order.
  const QList<QByteArray>& jobLines() const { return jobLines_; }
  void setPins(const QByteArray& pins) { pins_ = pins; }
  // The status report "?" would give now (advances the WCO and Ov refresh counters).
  QByteArray statusReport();

 private:
  struct Pending {
    bool fromJob = false;
    std::int64_t sourceEnd = -1;
    bool sync = false;
    bool synced = false;
    std::optional<SpindleMode> spindle;
    double spindleSpeed = 0;
    SimDuration dwellLeft{0};
    std::deque<MotionBlock> blocks;
    bool homing = false;
    bool softLimitHit = false;
    bool pause = false;
    QByteArray reply = "ok";
  };

  void realtime(std::uint8_t byte);
  void softReset();
  void criticalAlarm(int code);
  void feedHold();
  void cycleStart();
  void jogCancel();
  void reply(const Pending& pending, const QByteArray& text);
  void replyTo(bool fromJob, const QByteArray& text, const QByteArray& line);
  bool progressPending();
  bool takeHostLine();
  bool takeJobLine();
  void executeLine(const QByteArray& raw, bool fromJob, std::int64_t sourceEnd);
  void executeSystem(const QByteArray& clean, bool fromJob);
  void queueAction(GcodeAction action, bool fromJob, std::int64_t sourceEnd);
  void updateRunner();
  bool busy() const;
  void emitLine(const QByteArray& line) { hooks_.output(line); }

  SimConfig config_;
  Hooks hooks_;
  GrblSettings settings_;
  GcodeInterpreter interpreter_;
  MotionExecutor executor_;
  JobRunner runner_;
  int rxCapacity_;
  QByteArray rx_;
  std::optional<Pending> pending_;
  QList<QByteArray> received_;
  QList<QByteArray> jobLines_;
  int hostLines_ = 0;
  int jobLine_ = 0;
  bool running_ = false;
  bool alarm_ = false;
  bool critical_ = false;  // waits for a soft reset, answers nothing
  bool hold_ = false;
  bool check_ = false;
  bool sleep_ = false;
  bool homing_ = false;
  int wcoCounter_ = 0;
  int ovCounter_ = 0;
  QByteArray pins_;
};

}  // namespace orbel::sim
