#pragma once

#include <QSizeF>
#include <optional>

#include "connection/device/flow_plan.h"
#include "design/gcode/open_contour_report.h"
#include "design/geometry/rect.h"
#include "features/job/gcode_file_payload.h"
#include "features/job/gcode_file_send_plan.h"
#include "features/job/gcode_file_summary.h"
#include "features/job/job_block_reason.h"
#include "features/job/job_confirm_texts.h"

class QDialog;
class QWidget;

namespace orbel {

class JobDialog;

// The job questions and notices, each a JobDialog to pass to JobDialog::ask (true = the filled
// button). Object names are the dialogs' names in tests.
class JobConfirmations {
 public:
  // "JobBlockedDialog": confirming reconnects (offered only when the link is lost).
  static JobDialog* blocked(QWidget* parent, const JobBlockReason& reason, bool disconnected);
  static JobDialog* openContours(QWidget* parent, const OpenContourReport& report);
  // The start flow's out-of-range warning; `confirmLabel` replaces "Start anyway".
  static JobDialog* outOfRange(QWidget* parent, const OutOfRangeTexts& texts, const QString& confirmLabel);
  // `estimateSeconds`: the line with the expected duration, when known.
  static JobDialog* startJob(QWidget* parent, std::optional<double> estimateSeconds);
  static JobDialog* startJobUnsupported(QWidget* parent, std::optional<double> estimateSeconds);
  static JobDialog* storageFallback(QWidget* parent, const FlowPlanRejected& rejection);
  static JobDialog* flowRejected(QWidget* parent, const FlowPlanRejected& rejection);
  static JobDialog* constantLaserPower(QWidget* parent);
  static JobDialog* previewCollision(QWidget* parent, const Rect& rect, const QSizeF& workArea);
  static JobDialog* stopOnline(QWidget* parent);
  static JobDialog* stopOfflineWork(QWidget* parent);
  static JobDialog* cancelBurningUpload(QWidget* parent);
  static JobDialog* gcodeFile(QWidget* parent, const GcodeFilePayload& payload,
                              const GcodeFileSummary& summary, const GcodeFileSendPlan& plan);
  // Fills in (or hides) the expected-duration line of a start confirmation.
  static void setEstimate(QDialog* dialog, std::optional<double> seconds);
  // "JobPreparingDialog": a spinner and a line; neither Escape nor closing dismisses it.
  static QDialog* preparing(QWidget* parent);
};

}  // namespace orbel
