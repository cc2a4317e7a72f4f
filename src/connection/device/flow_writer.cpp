/*
 * Drives one offline upload through its phases. begin opens the device session and starts from the
 * device's expect offset. pump streams 256-byte data frames, asks for status every 16 frames and
 * rewinds to the acknowledged offset after a loss. finish sends END and, unless work runs while
 * writing, waits for the device to go idle. sent_ counts bytes handed to the transport and acked_
 * counts bytes the device confirmed. Cancel and suspend only set flags that the running coroutine
 * checks between steps. resumeWith re-enters pump and finish after a reconnect.
 */
#include "connection/device/flow_writer.h"

#include <QStringList>
#include <algorithm>

#include "connection/protocol/ruva/flow_checksum.h"
#include "connection/protocol/ruva/flow_frames.h"
#include "connection/protocol/ruva/flow_status_parse_error.h"
#include "connection/transport/serial_errors.h"
#include "connection/transport/transport_error.h"
#include "core/logging/app_logger.h"

namespace orbel {

namespace {
using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

AppLogger& log() {
  return AppLogger::instance();
}

// An error as log lines show it: the text form where the type has one.
QString describe(const std::exception& error) {
  // Each known type logs its own text form; any other exception falls back to what().
  if (const auto* e = dynamic_cast<const TransportError*>(&error)) return e->toString();
  if (const auto* e = dynamic_cast<const FlowStatusParseError*>(&error)) return e->toString();
  if (const auto* e = dynamic_cast<const FlowException*>(&error)) return e->toString();
  return QString::fromUtf8(error.what());
}

QString hex(std::uint32_t value) {
  return QString::number(value, 16);
}

QString oneDecimal(double value) {
  return QString::number(value, 'f', 1);
}
}  // namespace

QString toString(FlowPhase phase) {
  switch (phase) {
    case FlowPhase::idle:
      return QStringLiteral("idle");
    case FlowPhase::beginning:
      return QStringLiteral("beginning");
    case FlowPhase::sending:
      return QStringLiteral("sending");
    case FlowPhase::draining:
      return QStringLiteral("draining");
    case FlowPhase::suspended:
      return QStringLiteral("suspended");
    case FlowPhase::resuming:
      return QStringLiteral("resuming");
    case FlowPhase::ending:
      return QStringLiteral("ending");
    case FlowPhase::committing:
      return QStringLiteral("committing");
    case FlowPhase::done:
      return QStringLiteral("done");
  }
  return {};
}

// checksum_ is computed from config_.job, which is valid because config_ is declared before
// checksum_ and so is moved in first.
FlowWriter::FlowWriter(Config config)
    : config_(std::move(config)), checksum_(ruvaFlowFastCheckSum(config_.job)) {
  // A Config whose clock was set to null falls back to the system clock, so every later clock call
  // has a target.
  if (!config_.clock) config_.clock = FlowWriterClock::system();
}

std::chrono::microseconds FlowWriter::throttleDelay(std::int64_t bytes, std::chrono::microseconds elapsed,
                                                    std::int64_t rate) {
  if (rate <= 0) return microseconds(0);
  // The time the bytes may take at this rate, minus the time already spent. For example, 10240
  // bytes at 102400 B/s may take 100000 µs; after 40 ms that leaves 60000 µs to wait. The result
  // is negative when sending is behind the rate.
  return microseconds(bytes * 1'000'000 / rate) - elapsed;
}

FlowProgress FlowWriter::progress() const {
  return FlowProgress{phase_, sent_,        acked_,     total(),   drops_,    retransmits_,
                      speed_, workStarted_, workState_, workDone_, workTotal_};
}

void FlowWriter::report() {
  if (config_.onProgress) config_.onProgress(progress());
}

void FlowWriter::setPhase(FlowPhase phase) {
  // Setting the same phase again does not report, so listeners get one call per actual change.
  if (phase_ == phase) return;
  phase_ = phase;
  report();
}

void FlowWriter::checkCancelled() const {
  if (cancelled_) throw FlowCancelledException();
}

void FlowWriter::cancel() {
  cancelled_ = true;
}

void FlowWriter::suspend() {
  if (suspended_) return;
  suspended_ = true;
  speed_ = 0;
  // The phase is set directly and reported once, and the previous phase is kept for resume; speed
  // drops to 0 while nothing moves.
  phaseBeforeSuspend_ = phase_;
  phase_ = FlowPhase::suspended;
  log().info(QStringLiteral("[脱机写入] 已挂起（应用进入后台），offset=%1").arg(acked_));
  report();
}

void FlowWriter::resume() {
  if (!suspended_) return;
  suspended_ = false;
  // Restoring goes through setPhase, so the listener sees the phase the upload returns to.
  setPhase(phaseBeforeSuspend_);
}

QCoro::Task<void> FlowWriter::waitWhileSuspended() {
  // Polled rather than signalled: a cancel or a resume is seen within one step either way.
  while (suspended_ && !cancelled_) co_await config_.clock->sleep(milliseconds(20));
}

QCoro::Task<void> FlowWriter::begin(FlowWriterPort& port) {
  setPhase(FlowPhase::beginning);
  // Set only on the first call, so the summary's duration is not restarted later.
  if (!startTime_) startTime_ = config_.clock->now();
  QString line = QStringLiteral("[脱机写入] BEGIN start=%1 len=%2 tag=0x%3 csum=0x%4 二次校验=%5")
                     .arg(config_.startAddress)
                     .arg(total())
                     .arg(hex(config_.tag), hex(checksum_),
                          config_.verifyOnWrite ? QStringLiteral("开") : QStringLiteral("关"));
  if (config_.workWhileWriting) line += QStringLiteral(" 边传输边工作=开");
  if (config_.rateLimit) line += QStringLiteral(" 限速=%1KB/s").arg(*config_.rateLimit / 1024);
  log().info(line);

  std::uint8_t flags = 0;
  if (config_.verifyOnWrite) flags |= RuvaFlowFlag::verifyOnWrite;
  if (config_.workWhileWriting) flags |= RuvaFlowFlag::workWhileWriting;
  std::optional<RuvaFlowStatus> answer;
  std::optional<QString> linkLost;
  try {
    // A transport failure is only recorded in the handler; it is thrown as FlowLinkLostException
    // after the catch block.
    answer = co_await port.flowBegin(flags, checksum_, config_.tag, config_.startAddress,
                                     static_cast<std::uint32_t>(total()));
  } catch (const TransportError& e) {
    linkLost = errorText(e);
  }
  if (linkLost) throw FlowLinkLostException(*linkLost);

  // answer is set here, because a caught error has already been thrown as link lost above.
  if (answer->state != RuvaFlowState::receiving) {
    log().error(QStringLiteral("[脱机写入] BEGIN 被拒: ") + answer->toString());
    throw FlowDeviceException(answer->error);
  }
  // The device may already expect more than zero bytes, so both counters start at its offset
  // instead of at the start of the job.
  sent_ = acked_ = answer->expect;
  drops_ = answer->drop;
  log().info(QStringLiteral("[脱机写入] 会话已建立，开始灌数据"));
  report();
}

QCoro::Task<void> FlowWriter::waitForBacklog(FlowWriterPort& port) {
  milliseconds waited{0};
  // The wait is summed from clock readings rather than sleep counts, so late timers still count
  // toward the 5-second limit. The limit is checked before each sleep.
  while (port.pendingBytes() > kBacklogLimit) {
    if (waited > kBacklogWaitLimit) throw FlowTimeoutException(QStringLiteral("传输层积压超过 5 秒未排空"));
    const microseconds before = config_.clock->now();
    co_await config_.clock->sleep(milliseconds(5));
    waited += duration_cast<milliseconds>(config_.clock->now() - before);
    checkCancelled();
  }
}

QCoro::Task<void> FlowWriter::throttle() {
  if (!config_.rateLimit) co_return;
  const microseconds now = config_.clock->now();
  if (windowStart_) {
    // Compares the bytes sent since the window opened with the time since then. For example, at
    // 51200 B/s, 12800 bytes after 100 ms give 250000 − 100000 = 150000 µs of sleep. While sending
    // is ahead, the window is kept; otherwise it restarts at now with the current sent_.
    const microseconds delay = throttleDelay(sent_ - windowSent_, now - *windowStart_, *config_.rateLimit);
    if (delay.count() > 0) {
      co_await config_.clock->sleep(delay);
      co_return;
    }
  }
  windowStart_ = now;
  windowSent_ = sent_;
}

QCoro::Task<RuvaFlowStatus> FlowWriter::queryStatus(FlowWriterPort& port) {
  co_await waitWhileSuspended();
  std::optional<QString> lastText;
  // Up to three reads of at most 3 seconds each. Any exception from the read counts as a failed
  // attempt, not only transport errors.
  for (int attempt = 1; attempt <= kStatusAttempts; ++attempt) {
    checkCancelled();
    std::optional<RuvaFlowStatus> status;
    try {
      status = co_await port.readFlowStatus(milliseconds(kStatusTimeout));
    } catch (const std::exception& e) {
      log().warning(QStringLiteral("[脱机写入] 状态查询失败 %1/%2: %3")
                        .arg(attempt)
                        .arg(kStatusAttempts)
                        .arg(describe(e)));
      lastText = errorText(e);
    }
    if (status) co_return *status;
  }
  // Only the last failure's text is kept for the exception.
  throw FlowLinkLostException(lastText.value_or(QStringLiteral("设备无响应")));
}

void FlowWriter::updateSpeed() {
  const microseconds now = config_.clock->now();
  if (!speedSampleTime_) {
    speedSampleTime_ = now;
    speedSampleAcked_ = acked_;
    return;
  }
  const microseconds elapsed = now - *speedSampleTime_;
  // Samples closer than 200 ms apart are skipped so that short intervals do not swing the speed.
  if (elapsed < milliseconds(200)) return;
  const double instant =
      static_cast<double>(acked_ - speedSampleAcked_) / (static_cast<double>(elapsed.count()) / 1e6);
  // Smoothed average: 51200 bytes in 0.5 s give 102400 B/s, and a prior 80000 becomes 0.7 × 80000
  // + 0.3 × 102400 = 86720. A speed of 0, for example after suspend, takes the new sample as it
  // is.
  speed_ = speed_ != 0 ? 0.7 * speed_ + 0.3 * instant : instant;
  speedSampleTime_ = now;
  speedSampleAcked_ = acked_;
}

void FlowWriter::applyStatus(const RuvaFlowStatus& status) {
  // max keeps both counters from going back when a status is older than one already applied.
  acked_ = std::max<std::int64_t>(acked_, status.expect);
  drops_ = std::max<std::int64_t>(drops_, status.drop);
  workState_ = status.workState;
  workDone_ = status.workDone;
  workTotal_ = status.workTotal;
  updateSpeed();
  report();
}

QCoro::Task<void> FlowWriter::startWorkIfDue() {
  if (!config_.workWhileWriting || workStarted_ || !config_.startWork) co_return;
  // Waits until the device holds the smaller of the job and 8192 bytes; a 5000-byte job starts
  // work at 5000.
  if (acked_ < std::min(total(), kWorkPrimeBytes)) co_return;
  workStarted_ = true;
  log().info(QStringLiteral("[脱机写入] 已打底 %1 字节，启动边传输边工作").arg(acked_));
  const auto start = config_.startWork;
  co_await start();
  report();
}

QCoro::Task<void> FlowWriter::pump(FlowWriterPort& port) {
  setPhase(FlowPhase::sending);
  microseconds lastProgress = config_.clock->now();
  std::int64_t ackedAtQuery = acked_;
  int frames = 0;
  while (true) {
    // Only acknowledged bytes end the loop; having sent everything is not enough.
    if (acked_ >= total()) {
      log().info(QStringLiteral("[脱机写入] 设备已收全 %1 字节").arg(total()));
      co_return;
    }
    checkCancelled();
    if (suspended_) {
      co_await waitWhileSuspended();
      // Time spent suspended does not count toward the stall limit.
      lastProgress = config_.clock->now();
      setPhase(FlowPhase::sending);
    }
    checkCancelled();
    if (sent_ < total()) {
      co_await waitForBacklog(port);
      co_await throttle();
      checkCancelled();
      // The last frame may be shorter: with a total of 1000 and 768 sent, it carries 232 bytes.
      const qsizetype count = static_cast<qsizetype>(std::min<std::int64_t>(kChunk, total() - sent_));
      std::optional<QString> linkLost;
      try {
        port.sendFrame(
            buildFlowData(static_cast<std::uint32_t>(sent_),
                          QByteArrayView(config_.job).sliced(static_cast<qsizetype>(sent_), count)));
      } catch (const TransportError& e) {
        linkLost = errorText(e);
      }
      if (linkLost) throw FlowLinkLostException(*linkLost);
      sent_ += count;
      // The transport can ask for a pause after each frame.
      if (const milliseconds hint = port.pacingHint(); hint.count() > 0) co_await config_.clock->sleep(hint);
      ++frames;
    }
    // Once everything is sent, each turn sleeps 20 ms and then queries at once, because the
    // continue below no longer applies.
    if (sent_ >= total()) {
      setPhase(FlowPhase::draining);
      co_await config_.clock->sleep(milliseconds(20));
    }
    // Status is read once per 16 frames while data remains to send.
    if (frames < kFramesPerQuery && sent_ < total()) continue;

    const RuvaFlowStatus status = co_await queryStatus(port);
    applyStatus(status);
    // Gap and overflow are recoverable: they are handled by the rewind below, so only other errors
    // end the upload.
    if (status.state == RuvaFlowState::error && status.error != RuvaFlowError::gap &&
        status.error != RuvaFlowError::overflow) {
      log().error(QStringLiteral("[脱机写入] 设备报致命错误: ") + status.toString());
      throw FlowDeviceException(status.error);
    }
    if (acked_ < sent_) {
      log().warning(QStringLiteral("[脱机写入] 检测到缺口 drop=%1，从 %2 续传（已发到 %3）")
                        .arg(drops_)
                        .arg(acked_)
                        .arg(sent_));
      // Resends from the device's offset. The throttle window is reset because sent_ now lies
      // below windowSent_ and would give a negative byte count.
      sent_ = acked_;
      ++retransmits_;
      restartThrottleWindow();
      setPhase(FlowPhase::sending);
    }
    co_await startWorkIfDue();
    const microseconds now = config_.clock->now();
    // A stall means acked_ did not move since the previous query. The timeout fires once no
    // progress has been seen for more than 30 seconds.
    if (acked_ == ackedAtQuery) {
      if (now - lastProgress > kStallLimit) {
        throw FlowTimeoutException(QStringLiteral("设备接收进度停在 %1/%2 超过 %3 秒（丢包 %4）")
                                       .arg(acked_)
                                       .arg(total())
                                       .arg(kStallLimit.count())
                                       .arg(drops_));
      }
    } else {
      lastProgress = now;
    }
    ackedAtQuery = acked_;
    frames = 0;
  }
}

QCoro::Task<void> FlowWriter::finish(FlowWriterPort& port) {
  checkCancelled();
  co_await waitWhileSuspended();
  checkCancelled();
  setPhase(FlowPhase::ending);
  log().info(QStringLiteral("[脱机写入] 发送 END"));
  std::optional<RuvaFlowStatus> answer;
  std::optional<QString> linkLost;
  try {
    answer = co_await port.flowEnd(config_.tag);
  } catch (const TransportError& e) {
    linkLost = errorText(e);
  }
  if (linkLost) throw FlowLinkLostException(*linkLost);
  // The final status is applied before it is checked, so the progress shows the device's last
  // counters even when END fails.
  applyStatus(*answer);
  if (answer->state != RuvaFlowState::done) {
    log().error(QStringLiteral("[脱机写入] END 失败: ") + answer->toString());
    throw FlowDeviceException(answer->error);
  }
  // Records that the device accepted END, so a later resumeWith can accept a device that has
  // already finished.
  endAccepted_ = true;
  // A checksum mismatch is only logged; the upload still goes on.
  if (answer->checksum != checksum_) {
    log().warning(QStringLiteral("[脱机写入] 校验和不一致：设备=0x%1 本地=0x%2")
                      .arg(hex(answer->checksum), hex(checksum_)));
  }
  co_await afterEnd(port);
}

QCoro::Task<void> FlowWriter::afterEnd(FlowWriterPort& port) {
  // With work while writing, the upload ends right after END; it does not wait for the device to
  // store its settings.
  if (config_.workWhileWriting) {
    setPhase(FlowPhase::done);
    log().info(QStringLiteral("[脱机写入] 数据已全部送达，设备继续执行剩余部分"));
    co_return;
  }
  setPhase(FlowPhase::committing);
  // A 15-second deadline. A single status query can itself take up to 9 seconds (3 tries of 3 s),
  // so the last poll may end past the deadline.
  const microseconds deadline = config_.clock->now() + kCommitLimit;
  while (config_.clock->now() < deadline) {
    checkCancelled();
    const RuvaFlowStatus status = co_await queryStatus(port);
    applyStatus(status);
    if (status.state == RuvaFlowState::idle) {
      setPhase(FlowPhase::done);
      log().info(QStringLiteral("[脱机写入] 参数已落 EEPROM，可以启动脱机工作"));
      co_return;
    }
    if (status.state == RuvaFlowState::error) throw FlowDeviceException(status.error);
    co_await config_.clock->sleep(milliseconds(50));
  }
  throw FlowTimeoutException(QStringLiteral("等待设备保存参数超时"));
}

QCoro::Task<void> FlowWriter::resumeWith(FlowWriterPort& port) {
  setPhase(FlowPhase::resuming);
  std::optional<RuvaFlowStatus> status;
  std::optional<QString> linkLost;
  try {
    status = co_await port.readFlowStatus(std::nullopt);
  } catch (const TransportError& e) {
    linkLost = errorText(e);
  }
  if (linkLost) throw FlowLinkLostException(*linkLost);
  log().info(QStringLiteral("[脱机写入] 重连后设备状态: ") + status->toString());
  // A different tag means the device no longer holds this upload's session, so continuing would
  // write into another session.
  if (status->tag != config_.tag) {
    throw FlowNotResumableException(QStringLiteral("设备上的会话标识与本地不符（设备可能重启过）"));
  }
  if (status->state == RuvaFlowState::receiving) {
    // Bytes that were sent but not acknowledged are dropped, and sending restarts from the larger
    // of the local and the device's offset.
    acked_ = sent_ = std::max<std::int64_t>(acked_, status->expect);
    drops_ = std::max<std::int64_t>(drops_, status->drop);
    restartThrottleWindow();
    // With work while writing, a device that is already playing or holding counts as started, so
    // startWorkIfDue will not start it again.
    if (!workStarted_) {
      workStarted_ = config_.workWhileWriting && (status->workState == RuvaWorkState::playing ||
                                                  status->workState == RuvaWorkState::hold);
    }
    log().info(QStringLiteral("[脱机写入] 从 offset=%1 续传（共 %2）").arg(acked_).arg(total()));
    co_await pump(port);
    co_await finish(port);
    co_return;
  }
  // done or idle is accepted only after the device accepted END; without that, the data never
  // completed.
  if (endAccepted_ && (status->state == RuvaFlowState::done || status->state == RuvaFlowState::idle)) {
    log().info(QStringLiteral("[脱机写入] 数据已落盘，继续等 grbl 落 EEPROM"));
    co_await afterEnd(port);
    co_return;
  }
  throw FlowNotResumableException(
      QStringLiteral("设备会话已不在接收状态（%1）").arg(toString(status->state)));
}

QCoro::Task<void> FlowWriter::abort(FlowWriterPort& port) {
  std::optional<QString> failure;
  try {
    // Every failure, including exceptions not derived from std::exception, ends in one warning
    // line, so abort never throws.
    const RuvaFlowStatus answer = co_await port.flowAbort(config_.tag);
    log().info(QStringLiteral("[脱机写入] 已中止会话: ") + toString(answer.state));
  } catch (const std::exception& e) {
    failure = describe(e);
  } catch (...) {
    failure = QStringLiteral("unknown");
  }
  if (failure) log().warning(QStringLiteral("[脱机写入] 中止会话失败（链路可能已断）: ") + *failure);
}

QString FlowWriter::transferSummary() const {
  // Without begin there is no start time to measure from.
  if (!startTime_) return QStringLiteral("（没有开始时间）");
  const double kb = static_cast<double>(total()) / 1024.0;
  const auto ms = duration_cast<milliseconds>(config_.clock->now() - *startTime_).count();
  const double seconds = static_cast<double>(ms) / 1000.0;
  // A zero duration gives an average of 0. For example, 512 KB over 8 seconds gives 64.0 KB/s.
  const double average = seconds > 0 ? kb / seconds : 0.0;
  QString text = oneDecimal(kb) + QStringLiteral(" KB / ") + oneDecimal(seconds) +
                 QStringLiteral(" 秒 / 平均 ") + oneDecimal(average) + QStringLiteral(" KB/s");
  QStringList notes;
  if (retransmits_ > 0) notes << QStringLiteral("纠正传输错误 %1 次").arg(retransmits_);
  if (drops_ > 0) notes << QStringLiteral("设备丢包 %1").arg(drops_);
  if (!notes.isEmpty())
    text += QStringLiteral("（") + notes.join(QStringLiteral("，")) + QStringLiteral("）");
  return text;
}

}  // namespace orbel
