#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "connection/protocol/command_reply.h"
#include "connection/protocol/grbl/grbl_config.h"
#include "connection/protocol/grbl/grbl_status.h"
#include "connection/protocol/grbl_command_result.h"
#include "core/state/cubit.h"
#include "features/device/grbl_runtime_state.h"
#include "features/device/offline_job_orchestrator.h"

namespace orbel {

class DeviceSession;

// The state holder for a connected GRBL engraver: status polling with the automatic alarm unlock,
// online streaming with pause, resume and stop, and the machine controls (jogging, homing, the
// console, the settings, framing runs). Lives as long as the program; attached to one session at
// a time.
class GrblRuntimeCubit : public QObject, public Cubit<GrblRuntimeState> {
  Q_OBJECT

 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  struct Timing {
    std::chrono::milliseconds statusPoll{250};
    std::chrono::milliseconds progressInterval{200};
    // Beyond the travel still to run, how long a jog may take to report that it has stopped.
    std::chrono::milliseconds jogSettleMargin{3000};
    Clock now = [] { return std::chrono::steady_clock::now(); };
    OfflineJobTiming offline;
  };

  static constexpr int kMaxStreamAhead = 64;
  static constexpr int kMaxFramingAhead = 3;
  static constexpr qsizetype kCountChunk = 262'144;

  explicit GrblRuntimeCubit(QObject* parent = nullptr);
  explicit GrblRuntimeCubit(Timing timing, QObject* parent = nullptr);
  ~GrblRuntimeCubit() override;

  // The session must outlive the attachment: the owner detaches before disposing of it.
  void attach(DeviceSession* session);
  // A running online job or framing run is stopped first (feed hold, soft reset).
  void detach(bool keepOfflineJob = false);
  void close();
  bool isClosed() const { return closed_; }
  bool deviceBusyOffline() const;

  static GrblCommandResult busyOfflineResult();
  // Sends one realtime command; false without a session or when the link refused it.
  bool sendRealtimeSafe(const QByteArray& bytes);

  // Online job: the whole program text.
  void startStream(const QString& program);
  void pauseStream();
  void resumeStream();
  // False when the soft reset could not be sent: the job is kept and the user is told.
  bool cancelStream();
  // The user has read how the last online job ended: its outcome and failure text are cleared.
  void dismissStreamOutcome();

  // Machine controls.
  QCoro::Task<GrblCommandResult> jogStep(double dx, double dy, double feed);
  QCoro::Task<GrblCommandResult> jogContinuous(double dx, double dy, double feed);
  // Completes once "G4P0" has been answered (or could not be sent).
  QCoro::Task<void> cancelJog();
  QCoro::Task<GrblCommandResult> home();
  // False when the reset could not be sent.
  bool softReset();
  QCoro::Task<GrblCommandResult> sendConsole(QString line);
  // Throws DeviceBusyOfflineException while the board runs an offline job.
  QCoro::Task<GrblConfig> readConfig();
  QCoro::Task<GrblCommandResult> writeConfigEntry(int number, QString value);
  // A framing run over the given lines; completes when the run and its beam-off have ended.
  QCoro::Task<void> startJogPreview(QStringList lines);
  // Completes once the beam-off after the stop has been answered or given up.
  QCoro::Task<void> stopJogPreview();

  // Offline jobs: upload into the board's storage, then (unless only saved) run there. Completes
  // when the job is working, saved, failed or cancelled.
  QCoro::Task<void> startOfflineJob(QByteArray bytes, FlowPlanReady plan,
                                    std::optional<std::int64_t> rateLimit, bool startAfterUpload,
                                    bool verifyOnWrite, bool workWhileWriting);
  void cancelOfflineUpload();
  void pauseOfflineWork();
  void resumeOfflineWork();
  // False when the soft reset could not be sent: the job is kept and the user is told.
  bool stopOfflineWork();
  void dismissOfflineJob();

  // The user has read the warning.
  void dismissWarning();

  // The shell's actions of the connection holder.
  void setConnectionActions(std::function<void()> retryLast, std::function<void()> notifyProfileRefreshed);

  // The program went to the background or came back. Desktop systems keep serial and Bluetooth
  // links running behind a hidden window, so nothing pauses here.
  void onAppBackground() {}
  void onAppForeground() {}

 public:
  struct StreamRun;

 private:
  friend class OfflineJobOrchestrator;
  struct LineResult;

  void startPolling();
  // Marks the run over and resumes its coroutine if it waits.
  void endRun(const std::shared_ptr<StreamRun>& run);
  void publish(GrblRuntimeState next) { emit(std::move(next)); }
  void onStatus(const GrblStatus& status);
  void onAlarmLine(const QString& line);
  void pollStatus();
  void stopPolling();
  QCoro::Task<void> runStream(std::shared_ptr<StreamRun> run);
  bool runValid(const std::shared_ptr<StreamRun>& run) const;
  void account(StreamRun& run, const LineResult& line);
  void publishProgress(StreamRun& run, bool force);
  void failStream(const QString& reason, const QString& logLine);
  // The last report shows the machine idle with nothing left in its planner, or halted by an alarm.
  bool machineStopped() const;
  // Until a report taken from now on shows the machine stopped (true), or `superseded` holds or
  // the session goes (false).
  QCoro::Task<bool> waitMachineStopped(std::function<bool()> superseded);
  void stopRunningJobBeforeLeaving();
  // The detached state, keeping how the last online job ended (a running one counts as failed).
  static GrblRuntimeState keptStreamOutcome(const GrblRuntimeState& last);
  // Queues a line through the attached session; a closed link completes it at once, failed.
  CommandReply queueLine(const QString& line);
  QCoro::Task<GrblCommandResult> command(QString line, QString logLine);
  QCoro::Task<GrblCommandResult> jog(QString line, QString logLine);

  // A wake-up completed with ok true by the next status report, false at the time-out or when the
  // session goes.
  CommandReply nextStatus(std::chrono::milliseconds limit);
  void wakeStatusWaiters(bool sawStatus);
  // Yields to the event loop once.
  CommandReply yieldOnce();

  // Framing and jog-stop helpers.
  QCoro::Task<bool> waitOutOfJog(std::chrono::milliseconds limit);
  // Sends the line once the machine has left Jog, retrying once after a lock-out; false (with the
  // user warned) when it could not be sent.
  QCoro::Task<bool> switchBeamOff(QString line, std::chrono::milliseconds limit,
                                  std::function<bool()> superseded);
  std::chrono::milliseconds travelTime(const QStringList& jogLines) const;

  Timing timing_;
  // Coroutines hold a weak reference: a holder destroyed while they wait is never touched again.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  std::vector<CommandReply> statusWaiters_;
  QPointer<DeviceSession> session_;
  QTimer pollTimer_;
  QMetaObject::Connection statusConnection_;
  QMetaObject::Connection alarmConnection_;
  bool closed_ = false;
  bool unlockSent_ = false;
  bool framingStop_ = false;
  std::uint64_t framingGeneration_ = 0;
  std::chrono::milliseconds framingTravel_{0};
  // A jog was acknowledged and no status report has come since.
  bool jogUnconfirmed_ = false;
  std::chrono::milliseconds jogTravel_{0};
  std::shared_ptr<StreamRun> run_;
  std::chrono::steady_clock::time_point lastProgress_{};
  std::function<void()> retryLast_;
  std::function<void()> notifyProfileRefreshed_;
  std::unique_ptr<OfflineJobOrchestrator> offline_;
};

}  // namespace orbel
