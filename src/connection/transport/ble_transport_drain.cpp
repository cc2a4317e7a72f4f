// The send side of BleTransport: the queue's single drain loop, congestion retries, chunk
// shrinking and the pacing level.
#include <algorithm>

#include "connection/transport/ble_transport.h"
#include "core/async/detached.h"
#include "core/logging/app_logger.h"

namespace orbel {

namespace {

AppLogger& log() {
  return AppLogger::instance();
}

// The link this drain was writing for has ended (disconnect, radio drop, or the transport went).
struct DrainCancelled {};

QString modeText(BleWriteMode mode) {
  return mode == BleWriteMode::withoutResponse ? QStringLiteral("无响应写") : QStringLiteral("有响应写");
}

}  // namespace

// sleeps_ and mtuWait_ are emptied before their completions fire. Each pending sleep then resumes
// with false and the MTU wait with 0.
void BleTransport::wakeWaits() {
  for (const DeviceCompletion<bool>& wake : std::exchange(sleeps_, {})) wake.complete(false);
  if (mtuWait_) std::exchange(mtuWait_, std::nullopt)->complete(0);
}

// The completion goes into sleeps_ so that wakeWaits can end it early with false. The timer ends
// it normally with true.
QCoro::Task<bool> BleTransport::sleep(std::chrono::milliseconds delay) {
  const std::shared_ptr<bool> alive = alive_;
  DeviceCompletion<bool> done;
  sleeps_.push_back(done);
  ListenerHandle handle = timer_->after(delay, [done] { done.complete(true); });
  const bool slept = co_await done;
  // alive is a shared copy of the flag, so it can still be read after the transport is gone. In
  // that case no member is touched.
  if (!*alive) co_return false;
  // Removes its own entry by identity. If wakeWaits already took the list, nothing matches.
  std::erase_if(sleeps_, [&](const DeviceCompletion<bool>& c) { return c.sameAs(done); });
  co_return slept;
}

void BleTransport::startDrain() {
  draining_ = true;
  // From the event loop, not from inside send: a write that fails there would change the state
  // under the caller's feet.
  QMetaObject::invokeMethod(
      this,
      [this, epoch = epoch_] {
        // The lambda captured the epoch at queue time. A connect or disconnect in between bumps
        // epoch_, and the queued drain is dropped.
        if (epoch == epoch_) runDetached(drain());
      },
      Qt::QueuedConnection);
}

// Cuts each queued message into slices of chunk_ bytes. chunk_ is read again for every slice, so a
// shrink inside writeSlice applies to the rest of the message. Example: chunk 244, a 300-byte
// message, first slice refused at default MTU. The chunk becomes 122 and the slice is cut to 122,
// then 122 and 56 follow.
QCoro::Task<void> BleTransport::drain() {
  const std::shared_ptr<bool> alive = alive_;
  const std::uint64_t epoch = epoch_;
  // Both the object and the link must be the same ones this drain started with; any await can
  // change either.
  const auto ours = [&] { return *alive && epoch == epoch_; };
  try {
    while (!queue_.empty()) {
      // The message leaves the queue before its first slice is written. On a write failure its
      // remainder is dropped together with the queue.
      const QByteArray bytes = queue_.front();
      queue_.pop_front();
      qsizetype offset = 0;
      while (offset < bytes.size()) {
        QByteArray slice = bytes.mid(offset, chunk_);
        co_await writeSlice(slice);
        if (!ours()) co_return;
        // Advances by what writeSlice actually wrote, which can be less than it was given after
        // truncation.
        offset += slice.size();
        // Slow modules wait slowPause between slices of one message, but not after its last slice.
        if (slowModule_ && offset < bytes.size()) {
          co_await sleep(options_.slowPause);
          if (!ours()) co_return;
        }
      }
    }
  } catch (const DrainCancelled&) {
    // Cancelled by an older link: state, queue and draining_ may belong to a newer connection and
    // are left alone.
    co_return;
  } catch (const BleCentralError& e) {
    if (!ours()) co_return;
    log().error(QStringLiteral("[BLE] 写入失败（分片=") + QString::number(chunk_) +
                    QStringLiteral(" 字节, ") + modeText(writeMode()) + QStringLiteral(", 慢模块=") +
                    (slowModule_ ? QStringLiteral("true") : QStringLiteral("false")) +
                    QStringLiteral("），还有 ") + QString::number(pendingBytes_) +
                    QStringLiteral(" 字节未发，链路置为 error"),
                e.message());
    // Everything still queued is dropped, and the link is put in error.
    clearQueue();
    draining_ = false;
    setState(TransportState::error);
    co_return;
  }
  // draining_ is cleared only when it still belongs to this link's drain.
  if (ours()) draining_ = false;
}

// Retries the same slice until it is written or a failure is final. Ownership is checked before
// and after every write attempt.
QCoro::Task<void> BleTransport::writeSlice(QByteArray& slice) {
  const std::shared_ptr<bool> alive = alive_;
  const std::uint64_t epoch = epoch_;
  const auto checkOurs = [&] {
    if (!*alive || epoch != epoch_ || !central_ || !writeChar_) throw DrainCancelled{};
  };
  bool neededWait = false;
  while (true) {
    checkOurs();
    const BleWriteMode mode = writeMode();
    const std::chrono::milliseconds started = timer_->now();
    std::optional<BleCentralError> failure;
    BleCentral* central = central_.get();
    try {
      // The call stands alone: g++ 12 may destroy a co_await's temporaries twice when it fails.
      QCoro::Task<void> writing = central->write(writeChar_->service, writeChar_->info.uuid, slice, mode);
      co_await std::move(writing);
    } catch (const BleCentralError& e) {
      failure = e;
    } catch (const std::exception& e) {
      // Other exceptions are wrapped as BleFailure::other and then go through the same paths as
      // refusals.
      failure = BleCentralError(BleFailure::other, QString::fromUtf8(e.what()));
    }
    checkOurs();
    if (!failure) {
      const qint64 n = slice.size();
      bytesWritten_ += n;
      const double took = static_cast<double>((timer_->now() - started).count());
      // The per-packet time is an exponential average with weight 0.2 on the new sample, for
      // example 10 ms and 20 ms give 12 ms. The first sample is taken as is.
      perPacketMs_ = perPacketKnown_ ? 0.8 * perPacketMs_ + 0.2 * took : took;
      perPacketKnown_ = true;
      retryStep_ = 0;
      waitedMs_ = 0;
      // A slice that needed any wait counts as one congestion episode, however many waits it took.
      if (neededWait) onCongestionEpisode();
      countCleanSlice();
      pendingBytes_ = std::max<qint64>(0, pendingBytes_ - n);
      co_return;
    }

    // Only writes without response that report bufferFull are waited out. The nine delays add up
    // to exactly 2555 ms, so nine retries run and the tenth failure is thrown. retryStep_ and
    // waitedMs_ reset only after a successful slice.
    if (mode == BleWriteMode::withoutResponse && failure->failure() == BleFailure::bufferFull) {
      if (retryStep_ < static_cast<int>(kRetryDelaysMs.size()) && waitedMs_ < kCongestionBudgetMs) {
        const int delay = kRetryDelaysMs[static_cast<std::size_t>(retryStep_)];
        co_await sleep(std::chrono::milliseconds(delay));
        checkOurs();
        waitedMs_ += delay;
        ++retryStep_;
        neededWait = true;
        log().info(QStringLiteral("[BLE] 写缓冲暂满，等待 ") + QString::number(delay) +
                   QStringLiteral("ms 后重发同一分片（第 ") + QString::number(retryStep_) +
                   QStringLiteral(" 次，拥塞不是断链）：") + failure->message());
        continue;
      }
      log().warning(QStringLiteral("[BLE] 缓冲持续拥塞超过 ") + QString::number(kCongestionBudgetMs) +
                    QStringLiteral("ms，放弃：") + failure->message());
      throw *failure;
    }

    // A refused slice while the MTU is still the default: the real MTU is smaller than the
    // slice, so halve it (never below what the device's own packets proved).
    if (mtu_ < kDefaultMtu + 1 && chunk_ > kMinChunk) {
      // Example: chunk 50 with largestNotify_ 0 gives 25. With largestNotify_ 40 it gives 40. With
      // largestNotify_ 60 the min cuts it to 49, so each refusal shrinks by at least one until 20
      // ends the shrinking.
      const int old = chunk_;
      int next = std::max(old / 2, kMinChunk);
      if (largestNotify_ > kMinChunk) next = std::max(next, largestNotify_);
      next = std::min(next, old - 1);
      log().info(QStringLiteral("[BLE] 写 ") + QString::number(old) + QStringLiteral(" 字节被拒，退到 ") +
                 QString::number(next) + QStringLiteral(" 字节重试（真实 MTU-3 < ") + QString::number(old) +
                 QStringLiteral("）：") + failure->message());
      chunkCap_ = next;
      chunk_ = next;
      // The slice is cut in place; drain sends the cut-off bytes in its next slice.
      if (slice.size() > next) slice.truncate(next);
      continue;
    }
    // Any other failure is final: a write with response, a raised MTU, or a chunk already at 20.
    throw *failure;
  }
}

// Raises the pacing level one step, capped at level 5 (50 ms), and restarts the clean count. Slow
// modules keep level 0.
void BleTransport::onCongestionEpisode() {
  if (slowModule_) return;
  cleanSlices_ = 0;
  pacingLevel_ = std::min(pacingLevel_ + 1, kMaxPacingLevel);
  log().info(QStringLiteral("[BLE] 链路报过拥塞，发送间隔放宽到 ") +
             QString::number(kPacingStepsMs[static_cast<std::size_t>(pacingLevel_)]) +
             QStringLiteral("ms（档 ") + QString::number(pacingLevel_) + QStringLiteral("/") +
             QString::number(kMaxPacingLevel) + QStringLiteral("）"));
}

// Each written slice counts, including one that needed a wait. After 500 in a row without an
// episode the level drops one step, for example from 12 ms back to 6 ms.
void BleTransport::countCleanSlice() {
  ++cleanSlices_;
  if (slowModule_ || cleanSlices_ < kRecoverySlices || pacingLevel_ == 0) return;
  cleanSlices_ = 0;
  --pacingLevel_;
  log().info(QStringLiteral("[BLE] 连续 ") + QString::number(kRecoverySlices) +
             QStringLiteral(" 片无拥塞，发送间隔收回 ") +
             QString::number(kPacingStepsMs[static_cast<std::size_t>(pacingLevel_)]) +
             QStringLiteral("ms（档 ") + QString::number(pacingLevel_) + QStringLiteral("）"));
}

}  // namespace orbel
