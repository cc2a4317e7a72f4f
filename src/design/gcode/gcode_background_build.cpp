/*
 * Starts a G-code build on a Qt thread-pool thread and returns the future that will hold its
 * result, and keeps the replaceable runner the application calls. The lambda captures the document
 * by value, so the worker builds from its own copy.
 */
#include "design/gcode/gcode_background_build.h"

#include <QtConcurrent/QtConcurrentRun>
#include <new>

#include "design/gcode/gcode_build_error.h"
#include "design/gcode/gcode_builder.h"
#include "design/geometry/curve_tolerance.h"
#include "design/model/design_document.h"

namespace orbel {

QFuture<GcodeBuildResult> buildGcodeInBackground(const DesignDocument& document, Point parkPosition,
                                                 std::optional<QSizeF> workArea) {
  // The tolerance is read here on the calling thread, before the worker starts.
  const double tolerance = CurveTolerance::mm();
  auto build = [document, parkPosition, workArea, tolerance]() {
    const GcodeBuilder builder(parkPosition, workArea, tolerance);
    GcodeBuildResult result;
    try {
      std::string text = builder.build(document, &result.leftOut);
      // Both the device bytes and the display text are kept. Exceptions other than bad_alloc, such
      // as GcodeBuildError, reach the future unchanged.
      result.bytes = gcodeDeviceBytes(text);
      result.gcode = QString::fromStdString(text);
    } catch (const std::bad_alloc&) {
      // The copies for sending can fail where the text did not: still a message, never an abort.
      throw GcodeBuildError(GcodeRefusal::outOfMemory, {});
    }
    return result;
  };
  return QtConcurrent::run(std::move(build));
}

GcodeBuildRunner& gcodeBuildRunner() {
  // Initialized on the first call; tests replace it through the returned reference.
  static GcodeBuildRunner runner = buildGcodeInBackground;
  return runner;
}

}  // namespace orbel
