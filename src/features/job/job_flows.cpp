#include "features/job/job_flows.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSaveFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "connection/device/device_session.h"
#include "connection/device/flow_plan_session.h"
#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "core/paths/file_dialogs.h"
#include "core/settings/settings_cubit.h"
#include "design/gcode/gcode_background_build.h"
#include "design/gcode/gcode_build_error.h"
#include "design/gcode/gcode_build_job.h"
#include "design/gcode/gcode_build_result.h"
#include "design/gcode/job_bounds.h"
#include "design/gcode/open_contour_report.h"
#include "design/model/document_cubit.h"
#include "design/motion/job_time_estimator.h"
#include "features/device/connection_cubit.h"
#include "features/device/connection_parking_area.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/job/gcode_file_send_plan.h"
#include "features/job/gcode_file_summary.h"
#include "features/job/job_confirm_texts.h"
#include "features/job/job_confirmations.h"
#include "features/job/job_dialog.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

AppLogger& logger() {
  return AppLogger::instance();
}

const AppLocalizations& texts() {
  return AppLocalizations::of();
}

// A file's bytes as the controller may take them, with what they would do; or why they cannot go.
struct ExaminedFile {
  QByteArray bytes;
  GcodeFileSummary summary;
  std::optional<QString> refusal;
};

}  // namespace

// Marks the flows busy for the life of one flow.
struct JobFlows::Busy {
  explicit Busy(JobFlows* flows) : flows_(flows) { flows_->busy_ = true; }
  ~Busy() {
    if (!flows_) return;
    flows_->busy_ = false;
    Q_EMIT flows_->finished();
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
  QPointer<JobFlows> flows_;
};

JobFlows::JobFlows(JobContext context, QWidget* anchor)
    : QObject(anchor), context_(std::move(context)), anchor_(anchor) {}

JobFlows::~JobFlows() = default;

std::optional<JobBlockReason> JobFlows::blockReason(bool requireCanvasContent) const {
  return jobBlockReason({context_.runtime.state(), context_.connection.state().phase,
                         context_.runtime.deviceBusyOffline(), context_.doc.document().elements().empty(),
                         requireCanvasContent});
}

QCoro::Task<void> JobFlows::showBlocked(JobBlockReason reason) {
  // The flows go with the window: after every wait only this pointer may be looked at first.
  const QPointer<JobFlows> self(this);
  if (!self) co_return;
  const bool disconnected = context_.connection.state().phase == ConnectionPhase::disconnected;
  const bool reconnect = co_await JobDialog::ask(JobConfirmations::blocked(anchor_, reason, disconnected));
  if (self && reconnect) runDetached(context_.connection.retryLast());
}

QCoro::Task<bool> JobFlows::confirmContent(bool openContours, QString confirmLabel) {
  // The flows go with the window: after every wait only this pointer may be looked at first.
  const QPointer<JobFlows> self(this);
  if (openContours) {
    const OpenContourReport report = OpenContourReport::of(context_.doc.document());
    if (!report.entries.empty()) {
      const bool go = co_await JobDialog::ask(JobConfirmations::openContours(anchor_, report));
      if (!go || !self) co_return false;
    }
  }
  const JobBounds bounds = JobBounds::of(context_.doc.document(), context_.doc.workArea());
  if (bounds.anyOut()) {
    const bool go = co_await JobDialog::ask(
        JobConfirmations::outOfRange(anchor_, JobConfirmTexts::outOfRange(bounds), confirmLabel));
    if (!go || !self) co_return false;
  }
  co_return true;
}

std::shared_ptr<GcodeBuildJob> JobFlows::startBuild() const {
  const QPointF park =
      context_.settings.state().parking().resolve(parkingAreaFor(context_.connection).size());
  return std::make_shared<GcodeBuildJob>(
      gcodeBuildRunner()(context_.doc.document(), Point{park.x(), park.y()}, context_.doc.workArea()));
}

QCoro::Task<std::optional<GcodeBuildResult>> JobFlows::awaitBuild(std::shared_ptr<GcodeBuildJob> build) {
  // The flows go with the window: after every wait only this pointer may be looked at first.
  const QPointer<JobFlows> self(this);
  QPointer<QDialog> preparing;
  if (!build->isDone()) {
    preparing = JobConfirmations::preparing(anchor_);
    preparing->open();
    // One frame, so the dialog is on screen before the wait.
    QTimer frame;
    frame.setSingleShot(true);
    frame.start(16);
    co_await frame;
  }
  std::optional<GcodeBuildResult> result;
  QString failure;
  try {
    result = co_await build->result();
  } catch (const GcodeBuildError& error) {
    failure = error.text(texts());
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  if (preparing) {
    preparing->hide();
    preparing->deleteLater();
  }
  if (!self) co_return std::nullopt;
  if (!failure.isEmpty()) {
    logger().error(QStringLiteral("[开工] 生成 G 代码失败"), failure);
    if (context_.notice) context_.notice(failure);
    co_return std::nullopt;
  }
  co_return result;
}

QCoro::Task<void> JobFlows::startOffline(QByteArray bytes, FlowPlanReady plan, bool startAfterUpload) {
  const SettingsState& settings = context_.settings.state();
  co_await context_.runtime.startOfflineJob(std::move(bytes), plan, StartJobRules::rateLimit(settings),
                                            startAfterUpload, settings.flowVerifyOnWrite(),
                                            settings.flowWorkWhileWriting());
}

QFuture<std::optional<double>> JobFlows::plannedSeconds(const QByteArray& program) {
  const MotionProfile profile = context_.motionProfile();
  const size_t hash = qHash(program);
  if (!planned_ || planned_->hash != hash || planned_->size != program.size() ||
      !(planned_->profile == profile)) {
    auto seconds = QtConcurrent::run([program, profile]() -> std::optional<double> {
      return estimateJobTime(std::string_view(program.constData(), static_cast<size_t>(program.size())),
                             profile)
          .seconds;
    });
    planned_ = Planned{hash, program.size(), profile, std::move(seconds)};
  }
  return planned_->seconds;
}

QCoro::Task<void> JobFlows::fillEstimate(QPointer<QDialog> dialog, std::shared_ptr<GcodeBuildJob> build) {
  const QPointer<JobFlows> self(this);
  std::optional<GcodeBuildResult> done;
  try {
    done = co_await build->result();
  } catch (...) {
    // A failed build is reported where the flow waits for it.
    co_return;
  }
  if (!self || !dialog) co_return;
  const std::optional<double> seconds = co_await plannedSeconds(done->bytes);
  if (dialog) JobConfirmations::setEstimate(dialog, seconds);
}

QCoro::Task<void> JobFlows::start() {
  // The flows go with the window: after every wait only this pointer may be looked at first.
  const QPointer<JobFlows> self(this);
  if (busy_) co_return;
  const Busy busy(this);
  if (const auto reason = blockReason(true)) {
    co_await showBlocked(*reason);
    co_return;
  }
  if (!co_await confirmContent(true, QString())) co_return;
  std::shared_ptr<DeviceSession> session = context_.connection.session();
  if (!session || !self) co_return;
  const std::shared_ptr<GcodeBuildJob> build = startBuild();
  const bool capable = !flowCapabilityRejection(*session).has_value();
  const bool confirm = context_.settings.state().confirmBeforeStart();
  if (confirm) {
    JobDialog* dialog = capable ? JobConfirmations::startJob(anchor_, std::nullopt)
                                : JobConfirmations::startJobUnsupported(anchor_, std::nullopt);
    // The expected duration joins the question once the build is done, if it is still open.
    if (context_.motionProfile) runDetached(fillEstimate(QPointer<QDialog>(dialog), build));
    const bool go = co_await JobDialog::ask(dialog);
    if (!go || !self) co_return;
    if (const auto reason = blockReason(true)) {
      co_await showBlocked(*reason);
      co_return;
    }
  }
  const std::optional<GcodeBuildResult> result = co_await awaitBuild(build);
  if (!result || !self) co_return;
  session = context_.connection.session();
  if (!session) co_return;
  const FlowPlan plan = planFlowWrite(*session, result->bytes.size());
  if (const auto* ready = std::get_if<FlowPlanReady>(&plan)) {
    co_await startOffline(result->bytes, *ready, true);
    co_return;
  }
  const auto& rejected = std::get<FlowPlanRejected>(plan);
  if (!StartJobRules::asksBeforeFallback(confirm, capable)) {
    logger().warning(QStringLiteral("[开工] 设备不支持可靠工作（") + toString(rejected.kind) +
                     QStringLiteral("），本次改为在线工作"));
  } else {
    const bool go = co_await JobDialog::ask(JobConfirmations::storageFallback(anchor_, rejected));
    if (!go || !self) co_return;
  }
  // The bytes the controller may be given (only printable ASCII), as stored jobs get them too.
  stream(result->bytes);
}

void JobFlows::stream(const QByteArray& program) {
  context_.runtime.startStream(QString::fromLatin1(program));
  if (context_.motionProfile) runDetached(reportStreamEstimate(program, ++streams_));
}

QCoro::Task<void> JobFlows::reportStreamEstimate(QByteArray program, quint64 stream) {
  const QPointer<JobFlows> self(this);
  const std::optional<double> seconds = co_await plannedSeconds(program);
  // Only for the stream it was planned for, while it still runs.
  if (!self || stream != streams_ || !seconds || !context_.runtime.state().streaming) co_return;
  Q_EMIT streamEstimated(*seconds);
}

QCoro::Task<void> JobFlows::sendToDevice() {
  // The flows go with the window: after every wait only this pointer may be looked at first.
  const QPointer<JobFlows> self(this);
  if (busy_) co_return;
  const Busy busy(this);
  if (const auto reason = blockReason(true)) {
    co_await showBlocked(*reason);
    co_return;
  }
  if (!co_await confirmContent(true, QString())) co_return;
  const std::optional<GcodeBuildResult> result = co_await awaitBuild(startBuild());
  if (!result || !self) co_return;
  const std::shared_ptr<DeviceSession> session = context_.connection.session();
  if (!session) co_return;
  const FlowPlan plan = planFlowWrite(*session, result->bytes.size());
  if (const auto* ready = std::get_if<FlowPlanReady>(&plan)) {
    co_await startOffline(result->bytes, *ready, false);
    co_return;
  }
  co_await JobDialog::ask(JobConfirmations::flowRejected(anchor_, std::get<FlowPlanRejected>(plan)));
}

QCoro::Task<void> JobFlows::saveToFile() {
  // The flows go with the window: after every wait only this pointer may be looked at first.
  const QPointer<JobFlows> self(this);
  if (busy_) co_return;
  const Busy busy(this);
  if (!co_await confirmContent(false, texts().confirmExportAnyway())) co_return;
  const std::optional<GcodeBuildResult> result = co_await awaitBuild(startBuild());
  if (!result || !self) co_return;
  std::optional<QString> path;
  try {
    path = co_await orbel::saveFile(texts().startJobSaveGcodeDialog());
  } catch (const std::exception& error) {
    logger().error(QStringLiteral("[Gcode] 打开保存框失败"), QString::fromUtf8(error.what()));
    if (self && context_.notice) context_.notice(texts().startJobOpenSaveDialogFailed());
    co_return;
  }
  if (!path || !self) co_return;
  QSaveFile file(*path);
  if (!file.open(QIODevice::WriteOnly) || file.write(result->bytes) != result->bytes.size() ||
      !file.commit()) {
    const QString reason = file.errorString();
    logger().error(QStringLiteral("[Gcode] 保存失败"), reason);
    if (context_.notice) context_.notice(texts().startJobSaveFailed(reason));
    co_return;
  }
  logger().info(QStringLiteral("[Gcode] 已保存到 ") + *path + QStringLiteral(" (") +
                QString::number(result->bytes.size()) + QStringLiteral(" 字节)"));
  if (context_.notice)
    context_.notice(texts().startJobSavedToPath(*path) + QLatin1Char('\n') +
                    texts().startJobSavedCanDragBack());
}

QCoro::Task<void> JobFlows::sendGcodeFileFromPath(QString path) {
  // The flows go with the window: after every wait only this pointer may be looked at first.
  const QPointer<JobFlows> self(this);
  if (busy_) co_return;
  if (const auto reason = blockReason(false)) {
    const Busy busy(this);
    co_await showBlocked(*reason);
    co_return;
  }
  std::optional<GcodeFilePayload> payload;
  {
    const Busy busy(this);
    // Read on a worker: a large file must not freeze the window.
    const auto read = [path] { return GcodeFilePayload::read(path); };
    QFuture<std::optional<GcodeFilePayload>> reading = QtConcurrent::run(read);
    try {
      payload = co_await reading;
    } catch (const GcodeFileReadError& error) {
      logger().error(QStringLiteral("[Gcode文件] 读取失败: ") + path, error.reason());
      if (self && context_.notice) context_.notice(texts().gcodeFileReadFailed(error.reason()));
      co_return;
    } catch (const std::exception& error) {
      const QString reason = QString::fromUtf8(error.what());
      logger().error(QStringLiteral("[Gcode文件] 读取失败: ") + path, reason);
      if (self && context_.notice) context_.notice(texts().gcodeFileReadFailed(reason));
      co_return;
    }
    if (!self) co_return;
    if (!payload) {
      if (context_.notice) context_.notice(texts().gcodeFileEmpty());
      co_return;
    }
  }
  co_await sendGcodeFile(std::move(*payload));
}

QCoro::Task<void> JobFlows::sendGcodeFile(GcodeFilePayload payload) {
  // The flows go with the window: after every wait only this pointer may be looked at first.
  const QPointer<JobFlows> self(this);
  if (busy_) co_return;
  const Busy busy(this);
  if (const auto reason = blockReason(false)) {
    co_await showBlocked(*reason);
    co_return;
  }
  std::shared_ptr<DeviceSession> session = context_.connection.session();
  if (!session) co_return;
  // On a worker, as a large file takes a moment. A controller takes every byte from 0x80 up as a
  // realtime command (feed hold, overrides, coolant), streamed or played from storage: comments
  // holding such bytes are dropped, and a command line holding one refuses the file rather than
  // reach the machine.
  const QByteArray raw = payload.bytes;
  const auto examine = [raw] {
    ExaminedFile out;
    try {
      out.bytes = gcodeDeviceBytes(std::string_view(raw.constData(), static_cast<std::size_t>(raw.size())));
    } catch (const GcodeBuildError& error) {
      out.refusal = error.text(AppLocalizations::of());
      return out;
    }
    out.summary = GcodeFileSummary::of(out.bytes);
    return out;
  };
  QFuture<ExaminedFile> examining = QtConcurrent::run(examine);
  const ExaminedFile examined = co_await examining;
  if (!self) co_return;
  if (examined.refusal) {
    logger().warning(QStringLiteral("[Gcode文件] 含控制器无法接收的字符: ") + payload.name);
    if (context_.notice) context_.notice(texts().gcodeFileReadFailed(*examined.refusal));
    co_return;
  }
  payload.bytes = examined.bytes;
  const GcodeFileSummary& summary = examined.summary;
  const auto size = static_cast<std::int64_t>(payload.bytes.size());
  const GcodeFileSendPlan sendPlan = GcodeFileSendPlan::of(planFlowWrite(*session, size), size);
  if (!self) co_return;
  const bool go = co_await JobDialog::ask(JobConfirmations::gcodeFile(anchor_, payload, summary, sendPlan));
  if (!go || !self) co_return;
  if (const auto reason = blockReason(false)) {
    co_await showBlocked(*reason);
    co_return;
  }
  session = context_.connection.session();
  if (!session) co_return;
  const FlowPlan plan = planFlowWrite(*session, size);
  if (const auto* ready = std::get_if<FlowPlanReady>(&plan)) {
    logger().info(QStringLiteral("[Gcode文件] 保存到设备并立即开始 ") + payload.name + QStringLiteral(" (") +
                  QString::number(size) + QStringLiteral(" 字节)"));
    co_await startOffline(payload.bytes, *ready, true);
    co_return;
  }
  if (size <= GcodeFileSendPlan::kOnlineLimit) {
    logger().info(QStringLiteral("[Gcode文件] 改为在线发送 ") + payload.name + QStringLiteral(" (") +
                  QString::number(size) + QStringLiteral(" 字节)"));
    stream(payload.bytes);
    co_return;
  }
  co_await JobDialog::ask(JobConfirmations::flowRejected(anchor_, std::get<FlowPlanRejected>(plan)));
}

QCoro::Task<void> JobFlows::pickAndSendGcodeFile() {
  if (busy_) co_return;
  const QPointer<JobFlows> self(this);
  const std::optional<PickedFile> picked = co_await pickSingleFile(kGcodeImportExtensions);
  if (!self || !picked) co_return;
  co_await sendGcodeFileFromPath(picked->path);
}

}  // namespace orbel
