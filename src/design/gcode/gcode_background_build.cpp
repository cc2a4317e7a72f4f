#include "design/gcode/gcode_background_build.h"

#include <QtConcurrent/QtConcurrentRun>

#include "design/gcode/gcode_builder.h"
#include "design/geometry/curve_tolerance.h"
#include "design/model/design_document.h"

namespace orbel {

QFuture<GcodeBuildResult> buildGcodeInBackground(const DesignDocument& document, Point parkPosition,
                                                 std::optional<QSizeF> workArea) {
  const double tolerance = CurveTolerance::mm();
  auto build = [document, parkPosition, workArea, tolerance]() {
    const GcodeBuilder builder(parkPosition, workArea, tolerance);
    std::string text = builder.build(document);
    GcodeBuildResult result;
    result.bytes = gcodeDeviceBytes(text);
    result.gcode = QString::fromStdString(text);
    return result;
  };
  return QtConcurrent::run(std::move(build));
}

GcodeBuildRunner& gcodeBuildRunner() {
  static GcodeBuildRunner runner = buildGcodeInBackground;
  return runner;
}

}  // namespace orbel
