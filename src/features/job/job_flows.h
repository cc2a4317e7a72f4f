#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/device/flow_plan.h"
#include "design/motion/motion_profile.h"
#include "features/job/gcode_file_payload.h"
#include "features/job/job_block_reason.h"

class QDialog;
class QWidget;

namespace orbel {

class ConnectionCubit;
class DocumentCubit;
class GcodeBuildJob;
class GrblRuntimeCubit;
class SettingsCubit;
struct GcodeBuildResult;

// What the job flows reach outside themselves.
struct JobContext {
  DocumentCubit& doc;
  SettingsCubit& settings;
  ConnectionCubit& connection;
  GrblRuntimeCubit& runtime;
  // A short message at the bottom of the window.
  std::function<void(const QString&)> notice;
  // The connected machine's motion limits, for the expected duration shown in the start
  // confirmation and the streamed job's remaining time; no durations when empty.
  std::function<MotionProfile()> motionProfile;
};

// The job flows of the home page: Start (checks, background build, confirmations, then the
// device's storage or streaming), send to the device only, save to a file, and sending a G-code
// file as it is. Each flow ends silently when the window that started it goes away; a result
// that arrives later is dropped. One flow at a time: pressing Start again while a flow waits
// does nothing.
class JobFlows : public QObject {
  Q_OBJECT
 public:
  // `anchor` is the widget the dialogs open over; the flows end when it goes.
  JobFlows(JobContext context, QWidget* anchor);
  ~JobFlows() override;

  QCoro::Task<void> start();
  QCoro::Task<void> sendToDevice();
  QCoro::Task<void> saveToFile();
  QCoro::Task<void> sendGcodeFileFromPath(QString path);
  QCoro::Task<void> sendGcodeFile(GcodeFilePayload payload);
  // The tool rail's G-code entry: picks a file, then sends it as above.
  QCoro::Task<void> pickAndSendGcodeFile();

  bool busy() const { return busy_; }
  const JobContext& context() const { return context_; }

  std::optional<JobBlockReason> blockReason(bool requireCanvasContent) const;

 Q_SIGNALS:
  // A flow has ended, whichever way.
  void finished();
  // The planned duration of the program a flow has just started streaming.
  void streamEstimated(double seconds);

 private:
  struct Busy;

  // Streams the program, then plans its duration for the card once the stream is under way.
  void stream(const QByteArray& program);

  QCoro::Task<void> showBlocked(JobBlockReason reason);
  // The open-contour and out-of-range questions; false when refused.
  QCoro::Task<bool> confirmContent(bool openContours, QString confirmLabel);
  std::shared_ptr<GcodeBuildJob> startBuild() const;
  // The build's result, behind the preparing dialog unless it is already done; none when it
  // failed (the user is told) or the window went.
  QCoro::Task<std::optional<GcodeBuildResult>> awaitBuild(std::shared_ptr<GcodeBuildJob> build);
  QCoro::Task<void> startOffline(QByteArray bytes, FlowPlanReady plan, bool startAfterUpload);
  // The program's planned duration, worked out on a worker. The start question and the streamed
  // job's card ask for the same program, so the last one is planned once.
  QFuture<std::optional<double>> plannedSeconds(const QByteArray& program);
  QCoro::Task<void> fillEstimate(QPointer<QDialog> dialog, std::shared_ptr<GcodeBuildJob> build);
  QCoro::Task<void> reportStreamEstimate(QByteArray program, quint64 stream);

  struct Planned {
    size_t hash;
    qsizetype size;
    MotionProfile profile;
    QFuture<std::optional<double>> seconds;
  };

  JobContext context_;
  QPointer<QWidget> anchor_;
  bool busy_ = false;
  std::optional<Planned> planned_;
  quint64 streams_ = 0;
};

}  // namespace orbel
