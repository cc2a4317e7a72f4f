/*
 * Drives an offline job for the GrblRuntimeCubit that owns it. It uploads the bytes through a
 * FlowWriter, may start the job with $REC/Run, confirms from progress reads that the device really
 * plays it, and publishes each step into the owner's state. After each await, every asynchronous
 * step rechecks three guards: life_ (a weak_ptr that expires with this object), job_ (bumped for
 * each new, adopted or cancelled job so stale coroutines drop out) and owner_.closed_. settled_ is
 * the reply that start waits on, and settle completes it when the job ends. poll_ likewise retires
 * stale progress ticks. The owner's own status polling is paused while the writer uses the session
 * and restarted afterwards.
 */
#include "features/device/offline_job_orchestrator.h"

#include <QPointer>
#include <QTimer>

#include "connection/device/device_errors.h"
#include "connection/device/device_session.h"
#include "connection/device/flow_writer.h"
#include "connection/device/flow_writer_session_port.h"
#include "connection/protocol/grbl/grbl_realtime.h"
#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "features/app_update/app_channel.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/device/offline_job_failure_text.h"

namespace orbel {

namespace {

AppLogger& logger() {
  return AppLogger::instance();
}

// The session tag: the low 32 bits of the local clock in microseconds.
std::uint32_t sessionTag() {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(micros.count() & 0xFFFFFFFF);
}

// Hold counts as playing, so a paused job still confirms.
bool playing(RuvaWorkState state) {
  return state == RuvaWorkState::playing || state == RuvaWorkState::hold;
}

const QString kNotConfirmed = QStringLiteral(
    "设备没有开始执行脱机作业（发送 $REC/Run 后 10 秒内未见设备运行这份作业）。请查看设备状态后重新开始。");

}  // namespace

OfflineJobOrchestrator::OfflineJobOrchestrator(GrblRuntimeCubit& owner, OfflineJobTiming timing)
    : owner_(owner),
      timing_(std::move(timing)),
      progressTimer_(timing_.makeProgressTimer()),
      confirmTimer_(timing_.makeConfirmTimer()) {
  // A missing debugChannel is filled from the app channel. Tests may inject their own; it decides
  // whether a rate limit applies.
  if (!timing_.debugChannel) timing_.debugChannel = [] { return AppChannel::current().isDebug(); };
}

// Completing settled_ and resetWake_ releases any coroutine still waiting on them.
OfflineJobOrchestrator::~OfflineJobOrchestrator() {
  progressTimer_->stop();
  confirmTimer_->stop();
  settle();
  // Nothing of this holder stays suspended once it is gone.
  resetWake_.complete({false, std::nullopt, {}});
}

void OfflineJobOrchestrator::settle() {
  settled_.complete({true, std::nullopt, {}});
}

// ---- Upload ----

QCoro::Task<void> OfflineJobOrchestrator::start(QByteArray bytes, FlowPlanReady plan,
                                                std::optional<std::int64_t> rateLimit, bool startAfterUpload,
                                                bool verifyOnWrite, bool workWhileWriting) {
  // A start while closed, while detached, or while any job runs is dropped with only a log line,
  // and the caller's await returns at once.
  if (owner_.closed_) co_return;
  if (!owner_.session_) {
    logger().warning(QStringLiteral("[脱机作业] 未连接设备"));
    co_return;
  }
  if (owner_.state().jobRunning()) {
    logger().warning(QStringLiteral("[脱机作业] 已有作业在进行中"));
    co_return;
  }
  const std::weak_ptr<int> life = life_;
  const qsizetype length = bytes.size();
  // Work-while-writing needs both flags and at least kWorkWhileWritingMin bytes. A smaller job is
  // uploaded first and started afterwards, and that fallback is logged.
  const bool early = startAfterUpload && workWhileWriting && length >= kWorkWhileWritingMin;
  if (startAfterUpload && workWhileWriting && !early) {
    logger().info(QStringLiteral("[脱机作业] 作业只有 ") + QString::number(length) +
                  QStringLiteral(" 字节，不启用边传输边工作（阈值 ") + QString::number(kWorkWhileWritingMin) +
                  QStringLiteral("）"));
  }

  stopProgressPolling();
  confirmTimer_->stop();
  confirmed_ = false;
  // The new job number makes callbacks and coroutines of every earlier job stale.
  const std::uint64_t job = ++job_;
  FlowWriter::Config config;
  config.job = std::move(bytes);
  // Each callback carries its job number and checks life, so a writer that outlives its job or
  // this object publishes nothing.
  config.onProgress = [this, life, job](const FlowProgress& progress) {
    if (!life.expired()) onWriterProgress(progress, job);
  };
  // With an early start, the writer is given runCommand so it can start the job during the upload.
  if (early) config.startWork = [this] { return runCommand(); };
  // A rate limit is applied only on the debug channel.
  if (rateLimit && timing_.debugChannel()) config.rateLimit = rateLimit;
  config.tag = sessionTag();
  config.startAddress = static_cast<std::uint32_t>(plan.startAddress);
  config.verifyOnWrite = verifyOnWrite;
  config.workWhileWriting = early;
  config.clock = timing_.writerClock;
  writer_ = std::make_shared<FlowWriter>(std::move(config));
  reconnects_ = 0;
  startAfterUpload_ = startAfterUpload;
  // A fresh pending reply for this job, which settle completes.
  settled_ = CommandReply::pending();
  const CommandReply settled = settled_;

  // Every offline field is reset so nothing from an earlier job shows; the error and the notice
  // are cleared through the flags.
  owner_.publish(owner_.state().copyWith({.offlinePhase = OfflineJobPhase::uploading,
                                          .offlineSent = 0,
                                          .offlineAcked = 0,
                                          .offlineTotal = length,
                                          .offlineDropCount = 0,
                                          .offlineRetransmits = 0,
                                          .offlineReconnects = 0,
                                          .offlineSpeed = 0.0,
                                          .offlineSuspended = false,
                                          .offlineAdopted = false,
                                          .offlineWorkDone = 0,
                                          .offlineWorkTotal = 0,
                                          .offlineWorkState = RuvaWorkState::idle,
                                          .offlinePaused = false,
                                          .offlineStartAddr = plan.startAddress,
                                          .offlineWorkWhileWriting = early,
                                          .offlineWorkStarted = false,
                                          .clearOfflineError = true,
                                          .clearOfflineNotice = true}));
  // The block index is used only in the log: address 65536 with 4096-byte blocks logs block 16,
  // and a zero block size logs 0.
  const std::int64_t block = plan.blockSize > 0 ? plan.startAddress / plan.blockSize : 0;
  logger().info(QStringLiteral("[脱机作业] 开始：") + QString::number(length) +
                QStringLiteral(" 字节 -> block ") + QString::number(block) + QStringLiteral(" (addr=") +
                QString::number(plan.startAddress) + QStringLiteral(")，二次校验=") +
                (verifyOnWrite ? QStringLiteral("开") : QStringLiteral("关")) +
                (early ? QStringLiteral("，边传输边工作=开") : QString()));
  // The owner's status polling pauses while the writer uses the session; each ending path restarts
  // it.
  owner_.stopPolling();

  // After a lost link this returns while the job is still open; the await on settled below waits
  // for its real end.
  co_await upload(writer_, job, false);
  if (life.expired()) co_return;
  // After a lost link the job goes on from the holder's attach; the caller waits for its end.
  co_await settled;
}

// resuming picks resumeWith for a writer that continues after a reconnect, and the full begin,
// pump and finish sequence otherwise. co_await is not allowed in a catch handler, so the exception
// is stored and handled afterwards.
QCoro::Task<void> OfflineJobOrchestrator::upload(std::shared_ptr<FlowWriter> writer, std::uint64_t job,
                                                 bool resuming) {
  const std::weak_ptr<int> life = life_;
  std::exception_ptr failure;
  try {
    // A missing session fails as a lost link, so the reconnect path applies.
    if (!owner_.session_) throw FlowLinkLostException(QStringLiteral("设备未连接"));
    FlowWriterSessionPort port(*owner_.session_);
    if (resuming) {
      co_await writer->resumeWith(port);
    } else {
      co_await writer->begin(port);
      co_await writer->pump(port);
      co_await writer->finish(port);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (life.expired()) co_return;
  if (failure) {
    co_await handleFailure(writer, job, failure);
    co_return;
  }
  // A newer job or a closed owner has taken over, so this finished upload publishes nothing.
  if (job != job_ || owner_.closed_) co_return;
  logger().info(QStringLiteral("[脱机写入] 传输完成 ") + writer->transferSummary());
  co_await afterUpload(writer, job);
}

// Three endings: saved when no start was asked for, working when the writer already started the
// device, and otherwise an explicit $REC/Run.
QCoro::Task<void> OfflineJobOrchestrator::afterUpload(std::shared_ptr<FlowWriter> writer, std::uint64_t job) {
  const std::weak_ptr<int> life = life_;
  if (!startAfterUpload_) {
    logger().info(QStringLiteral("[脱机作业] 已保存到设备，等待客户在设备上启动"));
    forgetWriter();
    owner_.startPolling();
    owner_.publish(owner_.state().copyWith({.offlinePhase = OfflineJobPhase::saved}));
    settle();
    co_return;
  }
  // workStarted means the writer's early start already ran, so no second $REC/Run is sent.
  if (writer->progress().workStarted) {
    logger().info(QStringLiteral("[脱机作业] 数据已全部送达，设备继续执行"));
    enterWorking();
    co_return;
  }
  owner_.publish(owner_.state().copyWith({.offlinePhase = OfflineJobPhase::starting}));
  std::exception_ptr failure;
  try {
    co_await runCommand();
  } catch (...) {
    failure = std::current_exception();
  }
  if (life.expired() || job != job_ || owner_.closed_) co_return;
  if (failure) {
    co_await handleFailure(writer, job, failure);
    co_return;
  }
  enterWorking();
}

// Sends a blank line, then $REC/Run, and waits up to runReplyLimit for each. Only an explicit
// error answer throws. A missing answer is only logged, and the confirmation in enterWorking
// decides.
QCoro::Task<void> OfflineJobOrchestrator::runCommand() {
  const std::weak_ptr<int> life = life_;
  logger().info(QStringLiteral("[脱机作业] 发送 $REC/Run 启动脱机工作"));
  const CommandReply blank = owner_.queueLine(QString());
  const std::optional<GrblCommandResult> cleared = co_await blank.waitFor(timing_.runReplyLimit);
  if (life.expired()) co_return;
  const CommandReply run = owner_.queueLine(QStringLiteral("$REC/Run"));
  const std::optional<GrblCommandResult> answer = co_await run.waitFor(timing_.runReplyLimit);
  if (life.expired()) co_return;
  if (answer && !answer->ok) {
    throw FlowTimeoutException(QStringLiteral("$REC/Run 被拒: ") + answer->error.value_or(QString()));
  }
  if (!cleared || !answer) {
    // Not taken as started: the progress reads decide whether the device plays the job.
    logger().warning(QStringLiteral("[脱机作业] $REC/Run 未在 5 秒内返回 ok，继续按状态判定"));
  }
}

void OfflineJobOrchestrator::enterWorking() {
  // Called once the device holds the whole job. It settles only when the job is already confirmed;
  // otherwise the phase stays starting until a progress read confirms it or confirmLimit runs out.
  forgetWriter();
  // The job counts as working only once the device is seen playing it; until then it is starting.
  owner_.publish(owner_.state().copyWith(
      {.offlinePhase = confirmed_ ? OfflineJobPhase::working : OfflineJobPhase::starting,
       .offlineSpeed = 0.0,
       .offlineSuspended = false,
       .clearOfflineNotice = true}));
  if (confirmed_) settle();
  owner_.startPolling();
  startProgressPolling();
  if (!confirmed_) {
    confirmTimer_->start(timing_.confirmLimit, [this] { onConfirmTimeout(); });
  }
}

void OfflineJobOrchestrator::confirmPlaying() {
  // Runs once per job. The switch from starting to working happens here only after the writer is
  // gone. During work-while-writing the phase is still uploading, and enterWorking later applies
  // the confirmation.
  if (confirmed_) return;
  confirmed_ = true;
  confirmTimer_->stop();
  if (owner_.state().offlinePhase == OfflineJobPhase::starting && !writer_) {
    owner_.publish(owner_.state().copyWith({.offlinePhase = OfflineJobPhase::working}));
    settle();
  }
}

void OfflineJobOrchestrator::onConfirmTimeout() {
  // Fails only a job that is still starting; a confirmation, a close or any other phase change in
  // the meantime wins.
  if (confirmed_ || owner_.closed_ || owner_.state().offlinePhase != OfflineJobPhase::starting) return;
  failWith(kNotConfirmed);
}

void OfflineJobOrchestrator::onWriterProgress(const FlowProgress& progress, std::uint64_t job) {
  if (owner_.closed_ || job != job_) return;
  owner_.publish(owner_.state().copyWith({.offlineSent = progress.sent,
                                          .offlineAcked = progress.acked,
                                          .offlineTotal = progress.total,
                                          .offlineDropCount = progress.drops,
                                          .offlineRetransmits = progress.retransmits,
                                          .offlineSpeed = progress.speed,
                                          .offlineSuspended = progress.phase == FlowPhase::suspended,
                                          .offlineWorkDone = progress.workDone,
                                          .offlineWorkTotal = progress.workTotal,
                                          .offlineWorkState = progress.workState,
                                          .offlineWorkStarted = progress.workStarted}));
  // Confirmed only when the device plays a job of exactly the uploaded length, so an earlier job
  // of another length does not count.
  if (progress.workStarted && playing(progress.workState) && progress.workTotal == progress.total) {
    confirmPlaying();
  }
}

// ---- Failures ----

QCoro::Task<void> OfflineJobOrchestrator::handleFailure(std::shared_ptr<FlowWriter> writer, std::uint64_t job,
                                                        std::exception_ptr error) {
  // Classifies the failure as failed, linkLost or cancelled. A lost link counts as one only for
  // the current writer; for a stale writer it becomes a plain failure text.
  if (owner_.closed_ || job != job_) co_return;
  const bool current = writer && writer == writer_;
  Ending ending = Ending::failed;
  QString text = QStringLiteral("写入失败：unknown error");
  try {
    std::rethrow_exception(error);
  } catch (const FlowLinkLostException& e) {
    ending = current ? Ending::linkLost : Ending::failed;
    text = current ? e.toString() : offlineJobFailureText(e);
  } catch (const FlowCancelledException&) {
    ending = Ending::cancelled;
  } catch (const std::exception& e) {
    text = offlineJobFailureText(e);
  } catch (...) {
  }

  if (ending == Ending::linkLost) {
    // One reconnect per upload: a second loss, or an owner without retryLast_, fails the job.
    // forgetWriter resets the count.
    if (reconnects_ >= 1 || !owner_.retryLast_) {
      logger().warning(QStringLiteral("[脱机作业] 链路断开: ") + text);
      forgetWriter();
      failWith(QStringLiteral("连接已断开，重连失败。请检查连接后重新开始。"));
      co_return;
    }
    reconnects_ = 1;
    logger().warning(QStringLiteral("[脱机作业] 链路断开，发起第 ") + QString::number(reconnects_) +
                     QStringLiteral("/") + QString::number(1) + QStringLiteral(" 次重连"));
    owner_.publish(
        owner_.state().copyWith({.offlinePhase = OfflineJobPhase::reconnecting,
                                 .offlineReconnects = reconnects_,
                                 .offlineSpeed = 0.0,
                                 .offlineNotice = QStringLiteral("连接断开，正在重连（第 ") +
                                                  QString::number(reconnects_) + QStringLiteral(" 次）")}));
    // Called through a copy, so reassigning retryLast_ during the call cannot destroy the function
    // while it runs. settled_ stays open for the resumed upload.
    const std::function<void()> retry = owner_.retryLast_;
    retry();
    co_return;
  }
  if (ending == Ending::cancelled) {
    // A cancel from a stale writer is ignored. For the current writer, the device is told to
    // abort, a started burn is stopped, and the job returns to none with no error.
    if (!current) co_return;
    logger().info(QStringLiteral("[脱机作业] 用户取消"));
    co_await abortWriter(writer);
    if (owner_.closed_ || job != job_) co_return;
    stopIfBurning(*writer);
    forgetWriter();
    owner_.startPolling();
    owner_.publish(owner_.state().copyWith({.offlinePhase = OfflineJobPhase::none,
                                            .offlineWorkWhileWriting = false,
                                            .offlineWorkStarted = false,
                                            .clearOfflineError = true}));
    settle();
    co_return;
  }
  // The failure is published first; the abort and the burn stop follow only when a writer was
  // involved.
  failWith(text);
  if (!writer) co_return;
  co_await abortWriter(writer);
  if (owner_.closed_) co_return;
  stopIfBurning(*writer);
  // Forgotten only if no newer writer replaced this one during the abort.
  if (writer == writer_) forgetWriter();
}

QCoro::Task<void> OfflineJobOrchestrator::abortWriter(std::shared_ptr<FlowWriter> writer) {
  // The QPointer notices a session deleted meanwhile, and a disposed session is skipped as well.
  const QPointer<DeviceSession> session = owner_.session_.data();
  if (!session || session->isDisposed()) co_return;
  FlowWriterSessionPort port(*session);
  co_await writer->abort(port);
}

void OfflineJobOrchestrator::stopIfBurning(const FlowWriter& writer) {
  // Only a writer that started the device can have it working. A soft reset stops it, and the
  // session's queued commands are then aborted.
  if (!writer.progress().workStarted) return;
  logger().info(QStringLiteral("[脱机作业] 边传输边工作被打断，发送软复位 0x18 停机"));
  // When the reset cannot be sent, a stopNotSent warning is published and the queue is left alone.
  if (!owner_.sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::softReset))) {
    logger().error(QStringLiteral("[脱机作业] 软复位发送失败，设备可能仍在工作"));
    owner_.publish(owner_.state().copyWith({.warning = RuntimeWarning::stopNotSent}));
    return;
  }
  if (owner_.session_) owner_.session_->queue().abort(QStringLiteral("work-on-write aborted"));
}

void OfflineJobOrchestrator::failWith(const QString& text) {
  // Ends the job: the owner's polling resumes if a session exists, progress polling and the
  // confirm timer stop, and the waiting start is released.
  logger().error(QStringLiteral("[脱机作业] 失败: ") + text);
  if (owner_.session_) owner_.startPolling();
  stopProgressPolling();
  confirmTimer_->stop();
  owner_.publish(owner_.state().copyWith({.offlinePhase = OfflineJobPhase::failed, .offlineError = text}));
  settle();
}

void OfflineJobOrchestrator::forgetWriter() {
  writer_.reset();
  reconnects_ = 0;
}

// ---- After a reconnection, adoption, detach ----

bool OfflineJobOrchestrator::waitingForReconnect() const {
  // Holds only between handleFailure's retry and resumeAfterReconnect, while the writer is kept.
  return writer_ && owner_.state().offlinePhase == OfflineJobPhase::reconnecting;
}

void OfflineJobOrchestrator::resumeAfterReconnect() {
  if (!writer_) return;
  owner_.publish(owner_.state().copyWith(
      {.offlinePhase = OfflineJobPhase::uploading, .offlineNotice = QStringLiteral("连接已恢复，继续保存")}));
  owner_.stopPolling();
  // Reruns upload with resuming set, on the same writer and job number.
  runDetached(upload(writer_, job_, true));
}

void OfflineJobOrchestrator::adopt(const RuvaFlowStatus& running) {
  logger().info(QStringLiteral("[脱机作业] 接管设备上正在进行的工作：") + QString::number(running.workDone) +
                QStringLiteral("/") + QString::number(running.workTotal) + QStringLiteral(" 字节 (") +
                toString(running.workState) + QStringLiteral(")"));
  // Bumps job_ so every older coroutine drops out. Sent, acked and total are zeroed because
  // nothing was uploaded, and paused follows the hold state.
  ++job_;
  forgetWriter();
  confirmTimer_->stop();
  // Found running: nothing to confirm.
  confirmed_ = true;
  owner_.publish(owner_.state().copyWith({.offlinePhase = OfflineJobPhase::working,
                                          .offlineSent = 0,
                                          .offlineAcked = 0,
                                          .offlineTotal = 0,
                                          .offlineAdopted = true,
                                          .offlineWorkDone = running.workDone,
                                          .offlineWorkTotal = running.workTotal,
                                          .offlineWorkState = running.workState,
                                          .offlinePaused = running.workState == RuvaWorkState::hold,
                                          .clearOfflineError = true,
                                          .clearOfflineNotice = true}));
  startProgressPolling();
}

void OfflineJobOrchestrator::detached(bool keepJob) {
  stopProgressPolling();
  confirmTimer_->stop();
  // keepJob leaves the writer and settled_ open for a reconnect; otherwise the job is dropped and
  // start's wait is released.
  if (keepJob) return;
  // An upload still running fails on its own once the session's requests fail ("连接已断开。").
  forgetWriter();
  settle();
}

// ---- The device's own job ----

void OfflineJobOrchestrator::cancelUpload() {
  const OfflineJobPhase phase = owner_.state().offlinePhase;
  if (phase != OfflineJobPhase::uploading && phase != OfflineJobPhase::reconnecting) return;
  logger().info(QStringLiteral("[脱机作业] 取消上传"));
  // While uploading, the cancel shows up later as FlowCancelledException in handleFailure, which
  // finishes the cancellation there.
  if (writer_) writer_->cancel();
  if (phase == OfflineJobPhase::reconnecting) {
    // Nothing runs the writer until a new session comes, which may be never: cancel here.
    logger().info(QStringLiteral("[脱机作业] 用户取消"));
    ++job_;
    forgetWriter();
    owner_.publish(owner_.state().copyWith({.offlinePhase = OfflineJobPhase::none,
                                            .offlineWorkWhileWriting = false,
                                            .offlineWorkStarted = false,
                                            .clearOfflineError = true,
                                            .clearOfflineNotice = true}));
    settle();
  }
}

void OfflineJobOrchestrator::pauseWork() {
  // Acts only on a working job that is not paused. The flag is set only after the hold byte was
  // sent; resumeWork follows the same rule.
  if (owner_.state().offlinePhase != OfflineJobPhase::working || owner_.state().offlinePaused) return;
  if (!owner_.sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::hold))) return;
  owner_.publish(owner_.state().copyWith({.offlinePaused = true}));
  logger().info(QStringLiteral("[脱机作业] 暂停 (!)"));
}

void OfflineJobOrchestrator::resumeWork() {
  if (!owner_.state().offlinePaused) return;
  if (!owner_.sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::cycleStart))) return;
  owner_.publish(owner_.state().copyWith({.offlinePaused = false}));
  logger().info(QStringLiteral("[脱机作业] 恢复 (~)"));
}

bool OfflineJobOrchestrator::stopWork() {
  const OfflineJobPhase phase = owner_.state().offlinePhase;
  // During an upload the writer is cancelled instead; it owns the link until it has ended.
  if (phase == OfflineJobPhase::uploading || phase == OfflineJobPhase::reconnecting) return false;
  // The reset goes first: a stop that never reached the machine must not look like one.
  if (!owner_.sendRealtimeSafe(GrblRealtime::bytes(GrblRealtime::softReset))) {
    logger().error(QStringLiteral("[脱机作业] 软复位发送失败，设备可能仍在工作"));
    owner_.publish(owner_.state().copyWith({.warning = RuntimeWarning::stopNotSent}));
    return false;
  }
  stopProgressPolling();
  confirmTimer_->stop();
  owner_.session_->queue().abort(QStringLiteral("offline stopped"));
  logger().info(QStringLiteral("[脱机作业] 中止（软复位 0x18）"));
  owner_.publish(owner_.state().copyWith({.offlinePhase = OfflineJobPhase::none,
                                          .offlineAdopted = false,
                                          .offlinePaused = false,
                                          .offlineWorkWhileWriting = false,
                                          .offlineWorkStarted = false,
                                          .clearOfflineError = true,
                                          .clearOfflineNotice = true}));
  settle();
  // afterReset makes the profile re-read wait resetDelay for the machine to recover.
  runDetached(refreshProfileIfNeeded(true));
  return true;
}

void OfflineJobOrchestrator::dismiss() {
  // Only an ended job (none, saved, done or failed) can be cleared; a live one stays.
  switch (owner_.state().offlinePhase) {
    case OfflineJobPhase::uploading:
    case OfflineJobPhase::reconnecting:
    case OfflineJobPhase::starting:
    case OfflineJobPhase::working:
      return;
    default:
      break;
  }
  owner_.publish(owner_.state().copyWith({.offlinePhase = OfflineJobPhase::none,
                                          .offlineAdopted = false,
                                          .offlineWorkWhileWriting = false,
                                          .offlineWorkStarted = false,
                                          .clearOfflineError = true,
                                          .clearOfflineNotice = true}));
}

// ---- Progress polling ----

void OfflineJobOrchestrator::startProgressPolling() {
  // poll_ is bumped on each start and stop, so ticks and reads from an earlier round drop out.
  ++poll_;
  polling_ = true;
  reading_ = false;
  scheduleProgressTick();
}

void OfflineJobOrchestrator::stopProgressPolling() {
  ++poll_;
  polling_ = false;
  progressTimer_->stop();
}

void OfflineJobOrchestrator::scheduleProgressTick() {
  const std::uint64_t poll = poll_;
  progressTimer_->start(timing_.progressInterval, [this, poll] {
    if (poll != poll_ || !polling_) return;
    if (!owner_.session_ || owner_.closed_) {
      stopProgressPolling();
      return;
    }
    // The next tick is scheduled before reading, so the interval stays steady; a tick that finds a
    // read still outstanding only reschedules.
    scheduleProgressTick();
    if (reading_) return;
    runDetached(readProgress(poll));
  });
}

QCoro::Task<void> OfflineJobOrchestrator::readProgress(std::uint64_t poll) {
  const std::weak_ptr<int> life = life_;
  const QPointer<DeviceSession> session = owner_.session_.data();
  if (!session) co_return;
  reading_ = true;
  std::optional<RuvaFlowStatus> status;
  QString failure;
  try {
    status = co_await session->readFlowStatus(timing_.progressReadLimit);
  } catch (const std::exception& e) {
    failure = describeError(e);
  }
  if (life.expired()) co_return;
  if (poll != poll_) co_return;
  // Only a read from the current round clears reading_; a new round resets it in
  // startProgressPolling.
  reading_ = false;
  if (owner_.closed_) co_return;
  // A failed read is logged and polling goes on, since the device works independently.
  if (!status) {
    logger().warning(QStringLiteral("[脱机作业] 取工作进度失败（设备仍在独立工作）: ") + failure);
    co_return;
  }
  owner_.publish(owner_.state().copyWith({.offlineWorkDone = status->workDone,
                                          .offlineWorkTotal = status->workTotal,
                                          .offlineWorkState = status->workState}));
  // Playing this job: the length it runs is the one uploaded.
  if (playing(status->workState) && status->workTotal == owner_.state().offlineTotal) confirmPlaying();
  // A finished report counts only for a job that was seen running; an earlier job's end does not.
  if (confirmed_ && status->workState == RuvaWorkState::finished && status->grbl == 0 &&
      owner_.state().offlinePhase == OfflineJobPhase::working) {
    stopProgressPolling();
    owner_.publish(owner_.state().copyWith({.offlinePhase = OfflineJobPhase::done}));
    logger().info(QStringLiteral("[脱机作业] 完成"));
    runDetached(refreshProfileIfNeeded(false));
  }
}

QCoro::Task<void> OfflineJobOrchestrator::refreshProfileIfNeeded(bool afterReset) {
  const std::weak_ptr<int> life = life_;
  QPointer<DeviceSession> session = owner_.session_.data();
  // Runs only when the session is marked busyOffline, and clears the mark first so the refresh
  // happens once. After a reset it waits resetDelay on resetWake_, which the destructor completes.
  // A failed read keeps the old profile; a successful one notifies the owner.
  if (!session || !session->busyOffline()) co_return;
  session->clearBusyOffline();
  if (afterReset) {
    resetWake_ = CommandReply::pending();
    const CommandReply wake = resetWake_;
    // The timer's context is owner_, so it never fires after the owner is gone.
    QTimer::singleShot(timing_.resetDelay, &owner_, [wake] { wake.complete({true, std::nullopt, {}}); });
    co_await wake;
    if (life.expired() || !session) co_return;
  }
  QString failure;
  bool readSettings = false;
  try {
    readSettings = co_await session->refreshGrblProfile();
  } catch (const std::exception& e) {
    failure = describeError(e);
  }
  if (life.expired()) co_return;
  if (!failure.isEmpty()) {
    logger().warning(QStringLiteral("[设备参数] 补读失败（行程继续用上次的值）: ") + failure);
    co_return;
  }
  if (readSettings && owner_.notifyProfileRefreshed_) owner_.notifyProfileRefreshed_();
}

}  // namespace orbel
