// Property: reading any bytes as a G-code program never crashes or hangs; every move it gives
// has finite coordinates, feed and dwell, starts where the one before ended, and belongs to a line
// that exists; timing the program gives a finite, non-negative time that grows with every move.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "design/motion/gcode_move_reader.h"
#include "design/motion/job_time_estimator.h"
#include "design/motion/motion_planner.h"

namespace {

bool finite(const orbel::MotionPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orbel;
  const std::string_view program(reinterpret_cast<const char*>(data), size);
  MotionProfile profile = MotionProfile::makerDefault();
  // A coarse arc tolerance keeps a fuzzed huge arc from taking seconds to cut.
  profile.arcToleranceMm = 0.5;
  GcodeMoveReader reader(program, profile);
  MotionPlanner planner(profile);
  double last = 0;
  planner.setObserver([&](const GcodeMove&, double start, double seconds) {
    if (!std::isfinite(start) || !std::isfinite(seconds) || seconds < 0 || start < last - 1e-9) std::abort();
    last = start + seconds;
  });
  GcodeMove move;
  MotionPoint at;
  long moves = 0;
  while (reader.next(move)) {
    if (!finite(move.from) || !finite(move.to) || !std::isfinite(move.feedMmPerMin) ||
        !std::isfinite(move.dwellSeconds) || !std::isfinite(move.power)) {
      std::abort();
    }
    if (move.line < 1 || move.line > reader.linesRead()) std::abort();
    if (move.moves()) {
      if (!(move.from == at)) std::abort();
      at = move.to;
    }
    planner.add(move);
    if (++moves > 20'000'000) std::abort();
  }
  planner.finish();
  if (!std::isfinite(planner.seconds()) || planner.seconds() < 0) std::abort();
  const JobEstimate e = estimateJobTime(program, profile);
  if (!std::isfinite(e.seconds) || !std::isfinite(e.burnMm) || !std::isfinite(e.travelMm)) std::abort();
  return 0;
}
