#pragma once

#include <QFuture>
#include <QSizeF>
#include <functional>
#include <optional>

#include "design/gcode/gcode_build_result.h"
#include "design/geometry/point.h"

namespace orbel {

class DesignDocument;

// Builds a job's program on the worker thread from a copy of the document, so the screens stay
// responsive while a large raster is written. The park position is clamped into the work area;
// the curve tolerance is the one in force when the build starts. No progress, no cancellation:
// a result nobody waits for is dropped.
QFuture<GcodeBuildResult> buildGcodeInBackground(const DesignDocument& document, Point parkPosition,
                                                 std::optional<QSizeF> workArea);

// How the application starts a build; tests replace it.
using GcodeBuildRunner =
    std::function<QFuture<GcodeBuildResult>(const DesignDocument&, Point, std::optional<QSizeF>)>;
// The runner in use, buildGcodeInBackground unless replaced. Set and read on the UI thread only.
GcodeBuildRunner& gcodeBuildRunner();

}  // namespace orbel
