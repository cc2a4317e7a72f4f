#include "features/device/grbl_runtime_cubit.h"

#include <QCoreApplication>
#include <deque>

#include "connection/device/device_errors.h"
#include "connection/device/device_session.h"
#include "connection/protocol/grbl/grbl_realtime.h"
#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "features/device/gcode_reader.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

AppLogger& logger() {
  return AppLogger::instance();
}

// The controller's answer to G-code while it is locked by an alarm (or jogging).
const QString kLockedOut = QStringLiteral("error:9");

}  // namespace

struct GrblRuntimeCubit::StreamRun {
  QString program;
  bool cancelled = false;
  // Resumes the stream's coroutine while it waits, so ending the run never leaves it suspended on
  // an answer that may not come any more.
  std::function<void()> wake;
  bool counted = false;
  GcodeTotals totals;
  std::int64_t done = 0;
  std::int64_t doneChars = 0;
  std::int64_t refused = 0;
};

namespace {

// Waits for a reply, or for the run to end, whichever comes first.
struct RunWait {
  CommandReply reply;
  GrblRuntimeCubit::StreamRun* run;
  bool await_ready() const noexcept { return reply.isDone() || run->cancelled; }
  void await_suspend(std::coroutine_handle<> handle) const {
    auto resumed = std::make_shared<bool>(false);
    auto resume = [handle, resumed] {
      if (*resumed) return;
      *resumed = true;
      handle.resume();
    };
    run->wake = resume;
    reply.onDone(QCoreApplication::instance(), [resume](const GrblCommandResult&) { resume(); });
  }
  void await_resume() const { run->wake = nullptr; }
};

}  // namespace

void GrblRuntimeCubit::endRun(const std::shared_ptr<StreamRun>& run) {
  if (!run) return;
  run->cancelled = true;
  // The coroutine sees the run over and returns at once: nothing of it stays suspended.
  if (std::function<void()> wake = std::exchange(run->wake, nullptr)) wake();
}

struct GrblRuntimeCubit::LineResult {
  CommandReply reply;
  std::int64_t length = 0;
  // Completed at queuing: the queue refused to send the line.
  bool refusedAtOnce = false;
  QString text;
};

GrblRuntimeCubit::GrblRuntimeCubit(QObject* parent) : GrblRuntimeCubit(Timing{}, parent) {}

GrblRuntimeCubit::GrblRuntimeCubit(Timing timing, QObject* parent)
    : QObject(parent), Cubit<GrblRuntimeState>(GrblRuntimeState{}), timing_(std::move(timing)) {
  pollTimer_.setInterval(timing_.statusPoll);
  connect(&pollTimer_, &QTimer::timeout, this, &GrblRuntimeCubit::pollStatus);
  offline_ = std::make_unique<OfflineJobOrchestrator>(*this, timing_.offline);
}

GrblRuntimeCubit::~GrblRuntimeCubit() {
  if (!closed_) close();
}

GrblCommandResult GrblRuntimeCubit::busyOfflineResult() {
  return GrblCommandResult{
      false,
      QStringLiteral("设备正在脱机工作，此时无法执行 GRBL 命令。请等设备完成，或先停止当前工作。"),
      {}};
}

bool GrblRuntimeCubit::deviceBusyOffline() const {
  return session_ && session_->busyOffline().has_value();
}

void GrblRuntimeCubit::setConnectionActions(std::function<void()> retryLast,
                                            std::function<void()> notifyProfileRefreshed) {
  retryLast_ = std::move(retryLast);
  notifyProfileRefreshed_ = std::move(notifyProfileRefreshed);
}

void GrblRuntimeCubit::attach(DeviceSession* session) {
  if (closed_ || !session || session == session_) return;
  const bool uploadWaiting = offline_->waitingForReconnect();
  detach(uploadWaiting);
  session_ = session;
  statusConnection_ =
      connect(&session->queue(), &CommandQueue::statusStream, this, &GrblRuntimeCubit::onStatus);
  alarmConnection_ =
      connect(&session->queue(), &CommandQueue::alarmLine, this, &GrblRuntimeCubit::onAlarmLine);
  publish(state().copyWith({.attached = true}));
  logger().info(QStringLiteral("[运行时] 挂载，开始状态轮询"));
  startPolling();
  if (uploadWaiting) {
    logger().info(QStringLiteral("[脱机作业] 已重连，尝试续传"));
    offline_->resumeAfterReconnect();
  } else if (session->busyOffline()) {
    offline_->adopt(*session->busyOffline());
  }
}

void GrblRuntimeCubit::startPolling() {
  if (!session_) return;
  pollTimer_.start();
  pollStatus();
}

void GrblRuntimeCubit::stopRunningJobBeforeLeaving() {
  if (!session_ || !(state().streaming || state().jogPreviewing)) return;
  // Leaving a machine that runs a job: hold it and reset it, which also puts the laser out.
  logger().warning(QStringLiteral("[运行时] 断开前停止正在进行的作业（! + 0x18）"));
  sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::hold));
  sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::softReset));
  // What the job still had queued must never follow the reset.
  if (session_) session_->queue().abort(QStringLiteral("detached"));
}

void GrblRuntimeCubit::detach(bool keepOfflineJob) {
  stopRunningJobBeforeLeaving();
  stopPolling();
  offline_->detached(keepOfflineJob);
  QObject::disconnect(statusConnection_);
  QObject::disconnect(alarmConnection_);
  endRun(std::exchange(run_, nullptr));
  ++framingGeneration_;
  framingStop_ = true;
  jogUnconfirmed_ = false;
  session_ = nullptr;
  wakeStatusWaiters(false);
  if (keepOfflineJob) {
    publish(state().copyWith({.attached = false}));
    return;
  }
  if (state().offlinePhase == OfflineJobPhase::reconnecting) {
    GrblRuntimeState failed;
    failed.offlinePhase = OfflineJobPhase::failed;
    failed.offlineAcked = state().offlineAcked;
    failed.offlineTotal = state().offlineTotal;
    failed.offlineError =
        QStringLiteral("连接已断开且重连失败。设备里的数据不完整，请重新连接设备后再开始工作。");
    publish(failed);
    return;
  }
  publish(keptStreamOutcome(state()));
}

GrblRuntimeState GrblRuntimeCubit::keptStreamOutcome(const GrblRuntimeState& last) {
  GrblRuntimeState next;
  if (!last.streaming && last.streamOutcome == StreamOutcome::none) return next;
  // How the online job ended stays on show after the device goes: a job cut off by a lost link
  // must read as failed, never vanish or pass for done.
  next.streamTotal = last.streamTotal;
  next.streamDone = last.streamDone;
  next.streamTotalChars = last.streamTotalChars;
  next.streamDoneChars = last.streamDoneChars;
  next.streamRefused = last.streamRefused;
  if (last.streaming) {
    next.streamOutcome = StreamOutcome::failed;
    next.streamFailure = AppLocalizations::of().disconnectTitle();
  } else {
    next.streamOutcome = last.streamOutcome;
    next.streamFailure = last.streamFailure;
  }
  return next;
}

void GrblRuntimeCubit::close() {
  if (closed_) return;
  detach(false);
  closed_ = true;
}

bool GrblRuntimeCubit::sendRealtimeSafe(const QByteArray& bytes) {
  if (!session_) return false;
  try {
    session_->queue().sendRealtime(bytes);
  } catch (const std::exception& e) {
    logger().warning(QStringLiteral("[运行时] 实时命令发送失败（链路可能已断）: ") + describeError(e));
    return false;
  }
  return true;
}

void GrblRuntimeCubit::pollStatus() {
  if (!sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::statusReport))) stopPolling();
}

void GrblRuntimeCubit::stopPolling() {
  pollTimer_.stop();
}

CommandReply GrblRuntimeCubit::queueLine(const QString& line) {
  if (!session_) return CommandReply::completed({false, QStringLiteral("设备未连接"), {}});
  try {
    return session_->queue().send(line);
  } catch (const std::exception& e) {
    return CommandReply::completed({false, describeError(e), {}});
  }
}

CommandReply GrblRuntimeCubit::nextStatus(std::chrono::milliseconds limit) {
  CommandReply wake = CommandReply::pending();
  if (!session_ || closed_) {
    wake.complete({false, std::nullopt, {}});
    return wake;
  }
  statusWaiters_.push_back(wake);
  QTimer::singleShot(std::max(limit, std::chrono::milliseconds(0)), this, [wake] {
    wake.complete({false, std::nullopt, {}});
  });
  return wake;
}

void GrblRuntimeCubit::wakeStatusWaiters(bool sawStatus) {
  std::vector<CommandReply> waiters = std::move(statusWaiters_);
  statusWaiters_.clear();
  for (const CommandReply& waiter : waiters) waiter.complete({sawStatus, std::nullopt, {}});
}

CommandReply GrblRuntimeCubit::yieldOnce() {
  CommandReply wake = CommandReply::pending();
  QTimer::singleShot(0, this, [wake] { wake.complete({true, std::nullopt, {}}); });
  return wake;
}

bool GrblRuntimeCubit::machineStopped() const {
  const std::optional<GrblStatus>& status = state().status;
  // An alarm halts all motion: nothing more will run until someone unlocks the machine.
  if (status && status->state == GrblState::alarm) return true;
  if (!status || status->state != GrblState::idle) return false;
  // GRBL may report Idle between planning a block and starting it: the planner must be empty too,
  // when the report and the controller's information say how full it is.
  const std::optional<int> blocks =
      session_ && session_->grblInfo() ? session_->grblInfo()->plannerBlocks : std::nullopt;
  return !status->plannerFree || !blocks || *status->plannerFree >= *blocks;
}

QCoro::Task<bool> GrblRuntimeCubit::waitMachineStopped(std::function<bool()> superseded) {
  const std::weak_ptr<int> life = life_;
  // A report asked for now rather than at the next poll: the end is seen within a round trip.
  sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::statusReport));
  while (true) {
    const CommandReply wake = nextStatus(timing_.statusPoll * 4);
    const GrblCommandResult seen = co_await wake;
    if (life.expired() || superseded() || !session_) co_return false;
    // Only a report that came after the wait began counts: one from before the last answer may
    // show Idle although the last moves had not been planned yet.
    if (seen.ok && machineStopped()) co_return true;
  }
}

void GrblRuntimeCubit::onStatus(const GrblStatus& status) {
  if (!session_) return;
  jogUnconfirmed_ = false;
  publish(state().copyWith({.status = status}));
  if (status.state == GrblState::alarm) {
    if (state().streaming) {
      // An alarm ends the job: the machine has stopped and lost its certainty; nothing more of
      // the program may run, and nobody unlocks it behind the user's back.
      unlockSent_ = true;
      failStream(QStringLiteral("Alarm"), QStringLiteral("[流式] 设备报警，作业中止"));
    } else if (state().jogPreviewing) {
      unlockSent_ = true;
    } else if (!unlockSent_) {
      unlockSent_ = true;
      logger().info(QStringLiteral("[状态] 检测到 Alarm，发送 $X 解锁"));
      const CommandReply reply = queueLine(QStringLiteral("$X"));
      if (reply.isDone() && !reply.result()->ok) {
        logger().warning(QStringLiteral("[状态] 发送 $X 失败: ") + reply.result()->error.value_or(QString()));
      }
    }
  } else {
    unlockSent_ = false;
  }
  wakeStatusWaiters(true);
}

void GrblRuntimeCubit::onAlarmLine(const QString& line) {
  if (!session_) return;
  // A limit alarm (1 hard, 2 soft) leaves the controller deaf to everything, even "?", until it
  // is reset; what it had been sent is gone, so nothing waiting for an answer will get one.
  const bool silenced = line == QLatin1String("ALARM:1") || line == QLatin1String("ALARM:2");
  if (run_) {
    // The machine has stopped mid-job: the job ends here with the alarm's own text, and the
    // alarm stays for the user to see (no automatic unlock). The reset makes sure nothing more
    // of it runs, and lets the controller speak again.
    unlockSent_ = true;
    failStream(line, QStringLiteral("[流式] 设备报警 (") + line + QStringLiteral(")，作业中止"));
  } else if (silenced && !deviceBusyOffline()) {
    // (A board running its stored job reports through its own status; that job is left to it.)
    logger().warning(QStringLiteral("[状态] 设备报警 (") + line + QStringLiteral(")，复位控制器"));
    session_->queue().abort(line);
  } else {
    return;
  }
  sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::softReset));
}

QCoro::Task<void> GrblRuntimeCubit::startOfflineJob(QByteArray bytes, FlowPlanReady plan,
                                                    std::optional<std::int64_t> rateLimit,
                                                    bool startAfterUpload, bool verifyOnWrite,
                                                    bool workWhileWriting) {
  return offline_->start(std::move(bytes), plan, rateLimit, startAfterUpload, verifyOnWrite,
                         workWhileWriting);
}

void GrblRuntimeCubit::cancelOfflineUpload() {
  offline_->cancelUpload();
}

void GrblRuntimeCubit::pauseOfflineWork() {
  offline_->pauseWork();
}

void GrblRuntimeCubit::resumeOfflineWork() {
  offline_->resumeWork();
}

bool GrblRuntimeCubit::stopOfflineWork() {
  return offline_->stopWork();
}

void GrblRuntimeCubit::dismissOfflineJob() {
  offline_->dismiss();
}

void GrblRuntimeCubit::dismissWarning() {
  publish(state().copyWith({.warning = RuntimeWarning::none}));
}

// ---- Online streaming ----

void GrblRuntimeCubit::startStream(const QString& program) {
  if (closed_ || state().streaming) return;
  if (!session_) {
    logger().warning(QStringLiteral("[流式] 未连接设备"));
    return;
  }
  if (deviceBusyOffline()) {
    logger().warning(QStringLiteral("[流式] 设备正在脱机工作，拒绝在线发送"));
    return;
  }
  auto run = std::make_shared<StreamRun>();
  run->program = program;
  if (program.size() <= kCountChunk) {
    run->totals = GcodeReader::count(program);
    run->counted = true;
    if (run->totals.lines == 0) {
      logger().warning(QStringLiteral("[流式] 无可发送 gcode"));
      return;
    }
  }
  run_ = run;
  logger().info(QStringLiteral("[流式] 开始发送 ") +
                (run->counted ? QString::number(run->totals.lines) : QStringLiteral("…")) +
                QStringLiteral(" 行 gcode (rxBuffer=") + QString::number(session_->queue().rxBuffer()) +
                QStringLiteral(")"));
  publish(state().copyWith({.streaming = true,
                            .paused = false,
                            .streamTotal = run->totals.lines,
                            .streamDone = 0,
                            .streamInFlight = 0,
                            .streamTotalChars = run->totals.chars,
                            .streamDoneChars = 0,
                            .streamInFlightChars = 0,
                            .streamRefused = 0,
                            .streamOutcome = StreamOutcome::none,
                            .streamFailure = std::optional<QString>()}));
  lastProgress_ = timing_.now();
  runDetached(runStream(run));
}

bool GrblRuntimeCubit::runValid(const std::shared_ptr<StreamRun>& run) const {
  return !run->cancelled && state().streaming && !closed_ && run_ == run;
}

QCoro::Task<void> GrblRuntimeCubit::runStream(std::shared_ptr<StreamRun> run) {
  const std::weak_ptr<int> life = life_;
  if (!run->counted) {
    GcodeReader counter(run->program);
    GcodeTotals totals;
    while (!counter.countSome(kCountChunk, totals)) {
      // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
      const RunWait turn{yieldOnce(), run.get()};
      co_await turn;
      if (life.expired() || !runValid(run)) co_return;
    }
    if (!runValid(run)) co_return;
    if (totals.lines == 0) {
      logger().warning(QStringLiteral("[流式] 无可发送 gcode"));
      run_.reset();
      publish(state().copyWith({.streaming = false}));
      co_return;
    }
    run->totals = totals;
    run->counted = true;
    publish(state().copyWith({.streamTotal = totals.lines, .streamTotalChars = totals.chars}));
    logger().info(QStringLiteral("[流式] 预扫描完成：") + QString::number(totals.lines) +
                  QStringLiteral(" 行"));
  }

  GcodeReader reader(run->program);
  std::deque<LineResult> outstanding;
  bool allQueued = false;
  while (!allQueued || !outstanding.empty()) {
    if (life.expired() || !runValid(run)) co_return;
    if (!allQueued && static_cast<int>(outstanding.size()) < kMaxStreamAhead) {
      std::optional<QString> line = reader.next();
      if (!line) {
        allQueued = true;
        continue;
      }
      LineResult queued;
      queued.reply = queueLine(*line);
      queued.refusedAtOnce = queued.reply.isDone();
      // A lock-out ends the job at once, before the queue can hand the device more lines.
      const std::weak_ptr<StreamRun> weakRun = run;
      queued.reply.onDone(this, [this, weakRun](const GrblCommandResult& result) {
        if (result.error == kLockedOut && weakRun.lock() == run_ && run_) {
          // The alarm behind the lock-out stays for the user to see: no automatic unlock.
          unlockSent_ = true;
          failStream(kLockedOut, QStringLiteral("[流式] 设备拒绝执行 G 代码（") + kLockedOut +
                                     QStringLiteral("），作业中止"));
        }
      });
      queued.length = line->size();
      queued.text = std::move(*line);
      outstanding.push_back(std::move(queued));
      continue;
    }
    const LineResult oldest = std::move(outstanding.front());
    outstanding.pop_front();
    const RunWait answer{oldest.reply, run.get()};
    co_await answer;
    if (life.expired() || !runValid(run)) co_return;
    account(*run, oldest);
    if (!runValid(run)) co_return;
    publishProgress(*run, false);
  }
  if (!runValid(run) || !session_) co_return;
  // An answer means a line was planned, not run: the last moves (and the beam) may go on well
  // after it. The job is done once the machine is seen standing idle.
  publish(state().copyWith({.streamFinishing = true,
                            .streamDone = run->done,
                            .streamInFlight = 0,
                            .streamDoneChars = run->doneChars,
                            .streamInFlightChars = 0,
                            .streamRefused = run->refused}));
  const std::weak_ptr<StreamRun> weakRun = run;
  // Named, not written inside the co_await: g++ 12 destroys such a lambda's captures twice.
  const std::function<bool()> superseded = [this, weakRun] {
    const std::shared_ptr<StreamRun> current = weakRun.lock();
    return !current || !runValid(current);
  };
  const bool stopped = co_await waitMachineStopped(superseded);
  if (life.expired() || !stopped || !runValid(run) || !session_) co_return;
  run_.reset();
  const CommandQueue& queue = session_->queue();
  publish(state().copyWith(
      {.streaming = false,
       .streamFinishing = false,
       .streamDone = run->done,
       .streamInFlight = queue.inFlightCount(),
       .streamDoneChars = run->doneChars,
       .streamInFlightChars = queue.inFlightBytes(),
       .streamRefused = run->refused,
       .streamOutcome = run->refused > 0 ? StreamOutcome::completedWithRefusals : StreamOutcome::completed}));
  logger().info(QStringLiteral("[流式] 完成 (") + QString::number(run->done) + QStringLiteral(" 行)"));
  if (run->refused > 0) {
    logger().warning(QStringLiteral("[流式] 设备拒绝了 ") + QString::number(run->refused) +
                     QStringLiteral(" 行，作业未完整执行"));
  }
}

void GrblRuntimeCubit::account(StreamRun& run, const LineResult& line) {
  const GrblCommandResult& result = *line.reply.result();
  ++run.done;
  run.doneChars += line.length + 1;
  if (result.ok) return;
  const QString error = result.error.value_or(QString());
  if (error == kLockedOut) {
    // The controller is locked (an alarm): every following line would be refused, or worse,
    // run once someone unlocks it.
    unlockSent_ = true;
    failStream(error,
               QStringLiteral("[流式] 设备拒绝执行 G 代码（") + error + QStringLiteral("），作业中止"));
    return;
  }
  if (line.refusedAtOnce || error.startsWith(QLatin1String("error"))) {
    ++run.refused;
    logger().warning(QStringLiteral("[流式] 行错误: ") + error + QStringLiteral(" (") + line.text +
                     QStringLiteral(")"));
    return;
  }
  // Not the device's answer: the queue was aborted or the link is gone. What the device did with
  // the line is unknown, so the job cannot count as done.
  failStream(error, QStringLiteral("[流式] 发送中断: ") + error);
}

void GrblRuntimeCubit::publishProgress(StreamRun& run, bool force) {
  const auto now = timing_.now();
  if (!force && now - lastProgress_ < timing_.progressInterval) return;
  if (closed_ || !state().streaming || !session_) return;
  lastProgress_ = now;
  const CommandQueue& queue = session_->queue();
  publish(state().copyWith({.streamDone = run.done,
                            .streamInFlight = queue.inFlightCount(),
                            .streamDoneChars = run.doneChars,
                            .streamInFlightChars = queue.inFlightBytes(),
                            .streamRefused = run.refused}));
}

void GrblRuntimeCubit::failStream(const QString& reason, const QString& logLine) {
  if (!run_) return;
  const std::shared_ptr<StreamRun> run = std::exchange(run_, nullptr);
  endRun(run);
  publish(state().copyWith({.streaming = false,
                            .paused = false,
                            .streamFinishing = false,
                            .streamDone = run->done,
                            .streamDoneChars = run->doneChars,
                            .streamRefused = run->refused,
                            .streamOutcome = StreamOutcome::failed,
                            .streamFailure = reason}));
  logger().warning(logLine);
  // The lines still waiting must never reach the machine.
  if (session_) session_->queue().abort(reason);
}

void GrblRuntimeCubit::dismissStreamOutcome() {
  if (state().streaming) return;
  publish(
      state().copyWith({.streamOutcome = StreamOutcome::none, .streamFailure = std::optional<QString>()}));
}

void GrblRuntimeCubit::pauseStream() {
  if (!state().streaming || state().paused) return;
  if (!sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::hold))) return;
  publish(state().copyWith({.paused = true}));
  logger().info(QStringLiteral("[流式] 暂停 (发送 !)"));
}

void GrblRuntimeCubit::resumeStream() {
  if (!state().paused) return;
  if (!sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::cycleStart))) return;
  publish(state().copyWith({.paused = false}));
  logger().info(QStringLiteral("[流式] 恢复 (发送 ~)"));
}

bool GrblRuntimeCubit::cancelStream() {
  if (!state().streaming) return false;
  // The reset goes first: a stop that never reached the machine must not look like one.
  if (!sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::softReset))) {
    logger().error(QStringLiteral("[停止] 软复位发送失败，作业可能仍在运行"));
    publish(state().copyWith({.warning = RuntimeWarning::stopNotSent}));
    return false;
  }
  if (const std::shared_ptr<StreamRun> run = std::exchange(run_, nullptr)) {
    endRun(run);
    publish(state().copyWith({.streaming = false,
                              .paused = false,
                              .streamFinishing = false,
                              .streamDone = run->done,
                              .streamDoneChars = run->doneChars,
                              .streamRefused = run->refused,
                              .streamOutcome = StreamOutcome::cancelled}));
  } else {
    publish(state().copyWith({.streaming = false,
                              .paused = false,
                              .streamFinishing = false,
                              .streamOutcome = StreamOutcome::cancelled}));
  }
  if (session_) session_->queue().abort(QStringLiteral("cancelled"));
  logger().info(QStringLiteral("[流式] 已停止，清空发送缓冲"));
  logger().info(QStringLiteral("[停止] 发送软复位 0x18"));
  return true;
}

}  // namespace orbel
