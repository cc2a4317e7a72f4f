#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "design/motion/job_estimate.h"
#include "design/motion/motion_profile.h"

namespace orbel {

// One straight stretch of a job on its timeline, for drawing: where, when and with what power.
struct TimelineSegment {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // mm
  float start = 0, end = 0;              // seconds from the job's start
  float power = 0;                       // 0..1 of the program's highest S; 0 for travel
  bool burn = false;

  bool operator==(const TimelineSegment&) const = default;
};

// A job as the preview shows it: every move in the order and at the time the machine makes it,
// with the estimate of the whole. A move with a power list becomes one segment per value.
struct JobTimeline {
  std::vector<TimelineSegment> segments;
  JobEstimate estimate;
  double maxPower = 0;  // the S value the powers are relative to

  // Index one past the last segment that has started by `seconds` (segments are in time order).
  std::size_t segmentsStartedBy(double seconds) const;
};

// Reads and times the program as estimateJobTime does, keeping every move. Powers are relative to
// the larger of `fullPower` and the highest S in the program.
JobTimeline buildJobTimeline(std::string_view program, const MotionProfile& profile, double fullPower = 1000);

}  // namespace orbel
