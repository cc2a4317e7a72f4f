/*
 * Feeds each move from a GcodeMoveReader into a MotionPlanner and tallies dwell time, burn and
 * travel lengths, and XY bounds as the moves are read. Once the reader is exhausted, the planner
 * is drained for the total time and the reader supplies the line, refusal and pause counts.
 */
#include "design/motion/job_time_estimator.h"

#include <algorithm>
#include <cmath>

#include "design/motion/gcode_move_reader.h"
#include "design/motion/motion_planner.h"

namespace orbel {

namespace {

double lengthOf(const GcodeMove& m) {
  // Straight 3D length: from (0,0,0) to (3,4,0) it is 5 mm.
  const double dx = m.to.x - m.from.x, dy = m.to.y - m.from.y, dz = m.to.z - m.from.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void include(std::optional<Rect>& bounds, const MotionPoint& p) {
  const Point xy{p.x, p.y};
  // The first point starts a zero-size rect and later points grow it. Only X and Y take part.
  bounds = bounds ? bounds->including(xy) : Rect::at(xy);
}

}  // namespace

JobEstimate estimateJobTime(std::string_view program, const MotionProfile& profile,
                            const MotionPlanner::Observer& observer) {
  JobEstimate estimate;
  GcodeMoveReader reader(program, profile);
  MotionPlanner planner(profile);
  if (observer) planner.setObserver(observer);
  GcodeMove move;
  while (reader.next(move)) {
    // Every move goes to the planner, dwells and syncs included, so its drain points follow the
    // program.
    planner.add(move);
    if (move.kind == GcodeMove::Kind::dwell) {
      // A negative dwell counts as 0, as it does in the planner.
      estimate.dwellSeconds += std::max(0.0, move.dwellSeconds);
      continue;
    }
    // Entries whose moves() is false are timed by the planner but not counted or measured.
    if (!move.moves()) continue;
    ++estimate.moves;
    const double length = lengthOf(move);
    // A zero-length move still counts in `moves` but adds no length and no bounds.
    if (length == 0) continue;
    if (move.burns()) {
      estimate.burnMm += length;
      include(estimate.burnBounds, move.from);
      include(estimate.burnBounds, move.to);
    } else {
      estimate.travelMm += length;
    }
    include(estimate.motionBounds, move.from);
    include(estimate.motionBounds, move.to);
  }
  // Without finish(), the blocks still planned would be missing from seconds().
  planner.finish();
  estimate.seconds = planner.seconds();
  estimate.lines = reader.linesRead();
  estimate.refusedLines = reader.refusedLines();
  estimate.firstRefusedLine = reader.firstRefusedLine();
  estimate.pauses = reader.pauses();
  return estimate;
}

}  // namespace orbel
