#pragma once

#include <string_view>

#include "design/motion/job_estimate.h"
#include "design/motion/motion_planner.h"
#include "design/motion/motion_profile.h"

namespace orbel {

// How long a G-code program runs on a GRBL 1.1 controller with the given settings, and what it
// covers. Reads the program as the controller does (refused lines skipped, arcs in pieces) and
// times it with the controller's planner (acceleration, junction deviation, look-ahead), the head
// starting at rest at the machine origin. Fast enough for a 500,000-line raster on the UI's
// doorstep, but it is still work: run it off the UI thread for large programs.
// `observer`, when given, sees every move as it finishes on the timeline.
JobEstimate estimateJobTime(std::string_view program, const MotionProfile& profile,
                            const MotionPlanner::Observer& observer = {});

}  // namespace orbel
