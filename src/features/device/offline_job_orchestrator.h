#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "connection/device/flow_plan.h"
#include "connection/device/flow_writer_clock.h"
#include "connection/protocol/command_reply.h"
#include "connection/protocol/ruva/flow_status.h"
#include "core/async/one_shot_timer.h"

namespace orbel {

class FlowWriter;
class GrblRuntimeCubit;
struct FlowProgress;

// Durations and time sources of the offline orchestration, injectable so that tests of the
// confirmation limit or the progress poll never sleep.
struct OfflineJobTiming {
  std::chrono::milliseconds progressInterval{300};
  std::chrono::milliseconds progressReadLimit{3000};
  // Each of the two lines of the run command.
  std::chrono::milliseconds runReplyLimit{5000};
  // From the run command until a progress read must show the device playing this job.
  std::chrono::milliseconds confirmLimit{10000};
  // How long a board takes to come back from a soft reset before its settings are read again.
  std::chrono::milliseconds resetDelay{600};
  std::function<std::unique_ptr<OneShotTimer>()> makeProgressTimer = [] {
    return std::make_unique<QtOneShotTimer>();
  };
  std::function<std::unique_ptr<OneShotTimer>()> makeConfirmTimer = [] {
    return std::make_unique<QtOneShotTimer>();
  };
  // The rate limit applies only to debug builds.
  std::function<bool()> debugChannel;
  std::shared_ptr<FlowWriterClock> writerClock = FlowWriterClock::system();
};

// The runtime holder's offline jobs: the upload through the flow writer, one reconnection and
// resumption, the run command, the confirmation that the device plays this job, the work-progress
// poll, pause, resume and stop of the device's own job, and taking over a job found running at
// connect. Part of the holder; publishes through it.
class OfflineJobOrchestrator {
 public:
  static constexpr std::int64_t kWorkWhileWritingMin = 65536;

  OfflineJobOrchestrator(GrblRuntimeCubit& owner, OfflineJobTiming timing);
  ~OfflineJobOrchestrator();
  OfflineJobOrchestrator(const OfflineJobOrchestrator&) = delete;
  OfflineJobOrchestrator& operator=(const OfflineJobOrchestrator&) = delete;

  // Completes when the job is working, saved, failed or cancelled (or the holder went).
  QCoro::Task<void> start(QByteArray bytes, FlowPlanReady plan, std::optional<std::int64_t> rateLimit,
                          bool startAfterUpload, bool verifyOnWrite, bool workWhileWriting);
  void cancelUpload();
  void pauseWork();
  void resumeWork();
  // False when the soft reset could not be sent: the job is kept and the user is told.
  bool stopWork();
  void dismiss();

  // Used by the holder's attach and detach.
  bool waitingForReconnect() const;
  void resumeAfterReconnect();
  void adopt(const RuvaFlowStatus& running);
  // Stops both timers; without `keepJob` also forgets the writer.
  void detached(bool keepJob);

 private:
  enum class Ending { none, linkLost, cancelled, failed };

  QCoro::Task<void> upload(std::shared_ptr<FlowWriter> writer, std::uint64_t job, bool resuming);
  QCoro::Task<void> afterUpload(std::shared_ptr<FlowWriter> writer, std::uint64_t job);
  QCoro::Task<void> runCommand();
  QCoro::Task<void> handleFailure(std::shared_ptr<FlowWriter> writer, std::uint64_t job,
                                  std::exception_ptr error);
  QCoro::Task<void> abortWriter(std::shared_ptr<FlowWriter> writer);
  void onWriterProgress(const FlowProgress& progress, std::uint64_t job);
  void enterWorking();
  void confirmPlaying();
  void failWith(const QString& text);
  void stopIfBurning(const FlowWriter& writer);
  void forgetWriter();
  void settle();

  void startProgressPolling();
  void stopProgressPolling();
  void scheduleProgressTick();
  QCoro::Task<void> readProgress(std::uint64_t poll);
  void onConfirmTimeout();
  QCoro::Task<void> refreshProfileIfNeeded(bool afterReset);

  GrblRuntimeCubit& owner_;
  OfflineJobTiming timing_;
  std::unique_ptr<OneShotTimer> progressTimer_;
  std::unique_ptr<OneShotTimer> confirmTimer_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);

  std::shared_ptr<FlowWriter> writer_;
  // Changes with every new job and every forgotten writer: late results of an old one are dropped.
  std::uint64_t job_ = 0;
  int reconnects_ = 0;
  bool startAfterUpload_ = false;
  // The device has been seen playing this job (or it was found running at connect).
  bool confirmed_ = false;
  // Changes whenever progress polling starts or stops: a read of an earlier poll is dropped.
  std::uint64_t poll_ = 0;
  bool polling_ = false;
  bool reading_ = false;
  CommandReply settled_ = CommandReply::completed({true, std::nullopt, {}});
  CommandReply resetWake_ = CommandReply::completed({true, std::nullopt, {}});
};

}  // namespace orbel
