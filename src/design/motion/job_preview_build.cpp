/*
 * Runs the job build and the timeline reading as one QtConcurrent task. The task captures the
 * document, park position, work area, tolerance and profile by value, so it works on its own
 * copies.
 */
#include "design/motion/job_preview_build.h"

#include <QtConcurrent/QtConcurrentRun>
#include <new>
#include <string>

#include "design/gcode/gcode_build_result.h"
#include "design/gcode/gcode_builder.h"
#include "design/gcode/gcode_labels.h"
#include "design/geometry/curve_tolerance.h"
#include "design/model/design_document.h"

namespace orbel {

QFuture<JobPreviewResult> buildJobPreviewInBackground(const DesignDocument& document, Point parkPosition,
                                                      std::optional<QSizeF> workArea, MotionProfile profile) {
  // Read on the calling thread before the task starts, so a later change to the tolerance does not
  // reach this build.
  const double tolerance = CurveTolerance::mm();
  auto build = [document, parkPosition, workArea, tolerance, profile]() {
    JobPreviewResult result;
    try {
      const GcodeBuilder builder(parkPosition, workArea, tolerance);
      std::vector<LeftOutElement> leftOut;
      const std::string text = builder.build(document, &leftOut);
      result.leftOutElements = static_cast<int>(leftOut.size());
      // A builder output that is only the "no exportable elements" comment marks an empty design:
      // the result carries the left-out count but no timeline.
      if (text == std::string("; ") + GcodeLabels::kNoExportableElements) {
        result.nothingToEngrave = true;
        return result;
      }
      // The bytes the engraver would get, so the preview shows exactly what runs.
      const QByteArray bytes = gcodeDeviceBytes(text);
      result.timeline = buildJobTimeline(
          std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), profile);
    } catch (const GcodeBuildError& e) {
      // A refused build leaves the error set in the result for the preview to show.
      result.error = e;
    } catch (const std::bad_alloc&) {
      // When memory runs out, any partial timeline is dropped so the result holds only the error.
      result.timeline = {};
      result.error = GcodeBuildError(GcodeRefusal::outOfMemory, {});
    }
    return result;
  };
  return QtConcurrent::run(std::move(build));
}

}  // namespace orbel
