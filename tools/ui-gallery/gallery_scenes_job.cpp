// The job screens: the Start control, the progress cards in each of their states, and every
// job question.
#include <QGridLayout>

#include "core/settings/settings_cubit.h"
#include "design/model/document_cubit.h"
#include "design/model/shape_element.h"
#include "features/device/connection_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/job/gcode_file_send_plan.h"
#include "features/job/job_confirmations.h"
#include "features/job/job_dialog.h"
#include "features/job/job_flows.h"
#include "features/job/job_settings_dialog.h"
#include "features/job/offline_job_card.h"
#include "features/job/online_progress_card.h"
#include "features/job/position_preview_dialog.h"
#include "features/job/start_job_button.h"
#include "gallery_context.h"
#include "gallery_scene.h"

namespace orbel::gallery {

namespace {

// Builds a running state. When total is nonzero, 12 lines are in flight, and character counts are
// fixed at 14 per line; for 4210 of 12800 that gives 58940 of 179200 characters done and 168 in
// flight.
GrblRuntimeState streaming(bool paused, std::int64_t done, std::int64_t total) {
  GrblRuntimeState s;
  s.attached = true;
  s.streaming = true;
  s.paused = paused;
  s.streamDone = done;
  // A zero total, the case with no known length, has nothing in flight.
  s.streamInFlight = total > 0 ? 12 : 0;
  s.streamTotal = total;
  s.streamDoneChars = done * 14;
  s.streamInFlightChars = s.streamInFlight * 14;
  s.streamTotalChars = total * 14;
  return s;
}

// Every finished card starts from 5120 of 12800 lines (40%) with streaming turned off. Only
// completedWithRefusals reports 3 refused lines.
GrblRuntimeState ended(StreamOutcome outcome, std::optional<QString> failure = std::nullopt) {
  GrblRuntimeState s = streaming(false, 5120, 12800);
  s.streaming = false;
  s.streamOutcome = outcome;
  s.streamFailure = std::move(failure);
  s.streamRefused = outcome == StreamOutcome::completedWithRefusals ? 3 : 0;
  return s;
}

// Total is 3 MiB plus 1536 bytes, 3147264 bytes. The 1069056 acknowledged bytes are about 34%
// uploaded and the 734003 bytes of work done about 23% burned, at 48 KiB (49152 bytes) per second.
GrblRuntimeState offline(OfflineJobPhase phase) {
  GrblRuntimeState s;
  s.attached = true;
  s.offlinePhase = phase;
  s.offlineTotal = 3 * 1048576 + 1536;
  s.offlineAcked = 1048576 + 20480;
  s.offlineSpeed = 48 * 1024;
  s.offlineWorkTotal = s.offlineTotal;
  s.offlineWorkDone = 734003;
  s.offlineRetransmits = 2;
  // One reconnect only in the reconnecting phase, and an error text only in the failed phase, so
  // the other cards show neither.
  s.offlineReconnects = phase == OfflineJobPhase::reconnecting ? 1 : 0;
  if (phase == OfflineJobPhase::failed)
    s.offlineError = QStringLiteral("The device stopped answering (timeout)");
  return s;
}

// Cards side by side, each rendered from a state, as the home page would show them.
QWidget* cardSheet(GalleryContext& context, const QString& name, const std::vector<GrblRuntimeState>& states,
                   bool online) {
  // The sheet has no parent and becomes the scene's top-level widget. The cards are its children,
  // so deleting the sheet deletes them.
  auto* sheet = new QWidget;
  sheet->setObjectName(name);
  auto* grid = new QGridLayout(sheet);
  grid->setSpacing(16);
  // Every card is handed the same runtime holder.
  GrblRuntimeCubit& runtime = context.holders().get<GrblRuntimeCubit>();
  int i = 0;
  for (const GrblRuntimeState& state : states) {
    QWidget* card = nullptr;
    if (online) {
      auto* c = new OnlineProgressCard(runtime, {}, sheet);
      // Each card is rendered once from its own state, so one sheet shows several states side by
      // side.
      c->render(state);
      card = c;
    } else {
      auto* c = new OfflineJobCard(runtime, sheet);
      c->render(state);
      card = c;
    }
    // Three columns: row i/3, column i%3. The seven online cards fill two rows and put the seventh
    // at row 2, column 0; the nine offline cards make a full 3x3 grid.
    grid->addWidget(card, i / 3, i % 3, Qt::AlignTop);
    ++i;
  }
  return sheet;
}

// Packs the document, settings, connection and runtime holders for the job dialogs.
JobContext contextOf(GalleryContext& context) {
  return {context.holders().get<DocumentCubit>(), context.settings(),
          context.holders().get<ConnectionCubit>(), context.holders().get<GrblRuntimeCubit>()};
}

// Adapts a function that needs only the host window into a scene. The function is copied into the
// lambda so that it lives as long as the scene.
GalleryScene dialog(const QString& name, std::function<QWidget*(QWidget*)> make) {
  return {name, [make](GalleryContext& context) -> QWidget* { return make(context.host()); }};
}

}  // namespace

std::vector<GalleryScene> jobScenes() {
  return {
      {QStringLiteral("job_start_button"),
       [](GalleryContext& context) -> QWidget* {
         // The button is aligned to the bottom right of the sheet's grid.
         auto* sheet = new QWidget;
         sheet->setObjectName(QStringLiteral("StartJobSheet"));
         auto* grid = new QGridLayout(sheet);
         // The two empty braces are passed as given.
         grid->addWidget(new StartJobButton(context.holders().get<GrblRuntimeCubit>(), {}, {}, sheet), 0, 0,
                         Qt::AlignRight | Qt::AlignBottom);
         return sheet;
       }},
      {QStringLiteral("job_cards_online"),
       [](GalleryContext& context) {
         // Seven states: running, paused, a stream with a zero total, then completed, completed
         // with refusals, cancelled, and failed with an alarm text.
         return cardSheet(
             context, QStringLiteral("OnlineCards"),
             {streaming(false, 4210, 12800), streaming(true, 4210, 12800), streaming(false, 0, 0),
              ended(StreamOutcome::completed), ended(StreamOutcome::completedWithRefusals),
              ended(StreamOutcome::cancelled), ended(StreamOutcome::failed, QStringLiteral("ALARM:2"))},
             true);
       }},
      {QStringLiteral("job_cards_offline"),
       [](GalleryContext& context) {
         // Two states from outside the phase list: an upload whose work has already started, and a
         // working job that was adopted and is paused.
         GrblRuntimeState burning = offline(OfflineJobPhase::uploading);
         burning.offlineWorkStarted = true;
         GrblRuntimeState adopted = offline(OfflineJobPhase::working);
         adopted.offlineAdopted = true;
         adopted.offlinePaused = true;
         return cardSheet(context, QStringLiteral("OfflineCards"),
                          {offline(OfflineJobPhase::uploading), burning,
                           offline(OfflineJobPhase::reconnecting), offline(OfflineJobPhase::starting),
                           offline(OfflineJobPhase::working), adopted, offline(OfflineJobPhase::done),
                           offline(OfflineJobPhase::saved), offline(OfflineJobPhase::failed)},
                          false);
       }},
      dialog(
          QStringLiteral("job_dialog_blocked_alarm"),
          [](QWidget* host) {
            // A connected runtime with an alarm status. jobBlockReason is dereferenced, so it must
            // give a reason for this state.
            GrblRuntimeState s;
            s.attached = true;
            s.status = GrblStatus{};
            s.status->state = GrblState::alarm;
            return JobConfirmations::blocked(host, *jobBlockReason({s, ConnectionPhase::connected}), false);
          }),
      dialog(QStringLiteral("job_dialog_blocked_disconnected"),
             [](QWidget* host) {
               // An empty runtime state and a disconnected phase give the blocked reason here.
               return JobConfirmations::blocked(
                   host, *jobBlockReason({GrblRuntimeState{}, ConnectionPhase::disconnected}), true);
             }),
      dialog(QStringLiteral("job_dialog_open_contours"),
             [](QWidget* host) {
               // The report has a single entry.
               OpenContourReport report;
               report.entries = {{3, QStringLiteral("Outline")}};
               return JobConfirmations::openContours(host, report);
             }),
      dialog(QStringLiteral("job_dialog_out_of_range"),
             [](QWidget* host) {
               JobBounds bounds;
               bounds.workArea = QSizeF(400, 300);
               // The content begins at x -12.5, left of the origin of the 400x300 work area, so it
               // is out of range.
               bounds.content = Rect{-12.5, 20, 410, 305};
               return JobConfirmations::outOfRange(host, JobConfirmTexts::outOfRange(bounds), QString());
             }),
      dialog(QStringLiteral("job_dialog_start"),
             [](QWidget* host) { return JobConfirmations::startJob(host, 754.0); }),
      dialog(QStringLiteral("job_dialog_start_unsupported"),
             [](QWidget* host) { return JobConfirmations::startJobUnsupported(host, std::nullopt); }),
      dialog(QStringLiteral("job_dialog_storage_fallback"),
             [](QWidget* host) {
               // Two sizes, 18 MiB and 15 MiB, go with the tooLargeMaxed kind; the two empty
               // fields stay default.
               return JobConfirmations::storageFallback(
                   host, {FlowRejectKind::tooLargeMaxed, {}, {}, 18 * 1048576, 15 * 1048576});
             }),
      dialog(QStringLiteral("job_dialog_flow_rejected"),
             [](QWidget* host) {
               // The firmware version string goes with the too-old kind.
               return JobConfirmations::flowRejected(
                   host, {FlowRejectKind::firmwareTooOld, QStringLiteral("2.4.1")});
             }),
      dialog(QStringLiteral("job_dialog_constant_power"),
             [](QWidget* host) { return JobConfirmations::constantLaserPower(host); }),
      dialog(QStringLiteral("job_dialog_preview_collision"),
             [](QWidget* host) {
               // A rectangle from x 380 next to the edge of the 400-wide area.
               return JobConfirmations::previewCollision(host, Rect{380, 20, 420, 60}, QSizeF(400, 300));
             }),
      dialog(QStringLiteral("job_dialog_stop_online"),
             [](QWidget* host) { return JobConfirmations::stopOnline(host); }),
      dialog(QStringLiteral("job_dialog_cancel_burning"),
             [](QWidget* host) { return JobConfirmations::cancelBurningUpload(host); }),
      dialog(QStringLiteral("job_dialog_gcode_file"),
             [](QWidget* host) {
               // A long file name to test whether it fits its widget, and 10240 bytes of payload.
               // The send plan below is sized to match those 10240 bytes.
               GcodeFilePayload payload{QStringLiteral("coaster_front_engrave_v3_final.nc"),
                                        QByteArray(10240, 'G'), false};
               // 812 lines, with travel and burn extents inside 120 by 80.
               GcodeFileSummary summary;
               summary.lines = 812;
               summary.travel = Rect{0, 0, 120, 80};
               summary.burn = Rect{10, 10, 110, 70};
               return JobConfirmations::gcodeFile(
                   host, payload, summary,
                   GcodeFileSendPlan::of(FlowPlanRejected{FlowRejectKind::firmwareTooOld}, 10240));
             }),
      dialog(QStringLiteral("job_dialog_gcode_file_too_large"),
             [](QWidget* host) {
               // The payload is only 16 bytes, but the plan is sized at 100 MiB with no flash, so
               // the too-large form is shown.
               GcodeFilePayload payload{QStringLiteral("huge.nc"), QByteArray(16, 'G'), true};
               return JobConfirmations::gcodeFile(
                   host, payload, GcodeFileSummary{},
                   GcodeFileSendPlan::of(FlowPlanRejected{FlowRejectKind::noFlash}, 100LL * 1048576));
             }),
      dialog(QStringLiteral("job_dialog_preparing"),
             [](QWidget* host) { return JobConfirmations::preparing(host); }),
      {QStringLiteral("job_dialog_settings"),
       [](GalleryContext& context) -> QWidget* {
         // Built from settings alone, with no connection.
         return new JobSettingsDialog(context.settings(), context.host());
       }},
      {QStringLiteral("job_dialog_position_preview"),
       [](GalleryContext& context) -> QWidget* {
         DocumentCubit& doc = context.holders().get<DocumentCubit>();
         // Added without clearing, so shapes that earlier scenes left in the shared document stay.
         // The frame id is then passed to the preview below.
         doc.addDrawnShape(std::make_shared<const ShapeElement>(
             ElementCommon{QStringLiteral("frame"), 0, {40, 30}}, ShapeType::rect, 60, 40, 0));
         return new PositionPreviewDialog(contextOf(context), {QStringLiteral("frame")}, context.host());
       }},
  };
}

}  // namespace orbel::gallery
