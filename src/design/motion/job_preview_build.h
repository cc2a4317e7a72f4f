#pragma once

#include <QFuture>
#include <QSizeF>
#include <optional>

#include "design/gcode/gcode_build_error.h"
#include "design/geometry/point.h"
#include "design/motion/job_timeline.h"
#include "design/motion/motion_profile.h"

namespace orbel {

class DesignDocument;

// What the job preview shows: the timeline of the program the job would send, or why there is none.
struct JobPreviewResult {
  JobTimeline timeline;
  std::optional<GcodeBuildError> error;  // the build refused the design
  bool nothingToEngrave = false;
  int leftOutElements = 0;
};

// Builds the job's program from a copy of the document on the worker thread, exactly as a job
// would be built, and reads it into its timeline there too: a large raster never holds up the
// screens. The curve tolerance is the one in force when it starts.
QFuture<JobPreviewResult> buildJobPreviewInBackground(const DesignDocument& document, Point parkPosition,
                                                      std::optional<QSizeF> workArea, MotionProfile profile);

}  // namespace orbel
