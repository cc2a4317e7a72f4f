#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "connection/device/flow_writer_clock.h"
#include "connection/device/flow_writer_errors.h"
#include "connection/device/flow_writer_port.h"
#include "connection/device/flow_writer_progress.h"
#include "connection/protocol/ruva/flow_status.h"

namespace orbel {

// Uploads one offline job into the device's storage with the flow frames: paced against the
// transport's backlog, optionally rate-limited, resending from the device's `expect` after any
// loss, ending with END and the wait for the device to store the job. Survives a reconnection
// through `resumeWith`. One per upload; runs on the event loop.
class FlowWriter {
 public:
  static constexpr int kChunk = 256;
  static constexpr int kFramesPerQuery = 16;
  static constexpr qint64 kBacklogLimit = 2048;
  static constexpr std::chrono::seconds kStallLimit{30};
  static constexpr std::chrono::milliseconds kBacklogWaitLimit{5000};
  static constexpr std::chrono::seconds kCommitLimit{15};
  static constexpr std::chrono::seconds kStatusTimeout{3};
  static constexpr int kStatusAttempts = 3;
  static constexpr std::int64_t kWorkPrimeBytes = 8192;

  struct Config {
    QByteArray job;
    std::function<void(const FlowProgress&)> onProgress;
    // Started at most once, when enough of the job is on the device (work while writing).
    std::function<QCoro::Task<void>()> startWork;
    std::optional<std::int64_t> rateLimit;  // bytes per second
    std::uint32_t tag = 0;
    std::uint32_t startAddress = 0;
    bool verifyOnWrite = false;
    bool workWhileWriting = false;
    std::shared_ptr<FlowWriterClock> clock = FlowWriterClock::system();
  };

  explicit FlowWriter(Config config);

  // Called in this order; each fails with one of the Flow*Exception types.
  QCoro::Task<void> begin(FlowWriterPort& port);
  QCoro::Task<void> pump(FlowWriterPort& port);
  QCoro::Task<void> finish(FlowWriterPort& port);
  // After the owner reconnected: re-attaches to the device's session and completes the upload.
  QCoro::Task<void> resumeWith(FlowWriterPort& port);
  // Best effort; never fails.
  QCoro::Task<void> abort(FlowWriterPort& port);

  // Takes effect at the next check: the running operation fails with FlowCancelledException.
  void cancel();
  void suspend();
  void resume();

  // "<KB> KB / <s> 秒 / 平均 <KB/s> KB/s" with a note on corrections and drops.
  QString transferSummary() const;
  FlowProgress progress() const;
  std::uint32_t checksum() const { return checksum_; }

  // Microseconds to wait so that `bytes` in `elapsed` keep under `rate` bytes per second;
  // zero or negative means no wait.
  static std::chrono::microseconds throttleDelay(std::int64_t bytes, std::chrono::microseconds elapsed,
                                                 std::int64_t rate);

 private:
  using Micros = std::chrono::microseconds;

  std::int64_t total() const { return config_.job.size(); }
  void setPhase(FlowPhase phase);
  void report();
  void checkCancelled() const;
  QCoro::Task<void> waitWhileSuspended();
  QCoro::Task<void> waitForBacklog(FlowWriterPort& port);
  QCoro::Task<void> throttle();
  QCoro::Task<RuvaFlowStatus> queryStatus(FlowWriterPort& port);
  void applyStatus(const RuvaFlowStatus& status);
  void updateSpeed();
  QCoro::Task<void> startWorkIfDue();
  QCoro::Task<void> afterEnd(FlowWriterPort& port);
  void restartThrottleWindow() { windowStart_.reset(); }

  Config config_;
  std::uint32_t checksum_;
  FlowPhase phase_ = FlowPhase::idle;
  FlowPhase phaseBeforeSuspend_ = FlowPhase::idle;
  std::int64_t sent_ = 0;
  std::int64_t acked_ = 0;
  std::int64_t drops_ = 0;
  std::int64_t retransmits_ = 0;
  double speed_ = 0;
  bool cancelled_ = false;
  bool suspended_ = false;
  bool workStarted_ = false;
  bool endAccepted_ = false;
  RuvaWorkState workState_ = RuvaWorkState::idle;
  std::int64_t workDone_ = 0;
  std::int64_t workTotal_ = 0;
  std::optional<Micros> speedSampleTime_;
  std::int64_t speedSampleAcked_ = 0;
  std::optional<Micros> windowStart_;
  std::int64_t windowSent_ = 0;
  std::optional<Micros> startTime_;
  Micros lastProgressTime_{0};
  std::optional<FlowProgress> lastReported_;
};

}  // namespace orbel
