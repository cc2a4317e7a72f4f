#pragma once

#include "sim/sim_types.h"

#include <QList>
#include <cstdint>

namespace orbel::sim {

// One planner entry: a straight move in machine coordinates. Arcs arrive as many of these.
struct MotionBlock {
  enum class Kind { feed, rapid, jog, homing };

  Kind kind = Kind::feed;
  SimPoint target;
  double feed = 0;  // mm/min as programmed; rapids, and homing use the machine's own rates
  SpindleMode spindle = SpindleMode::off;
  // Laser power in S units; with several values the move is split into that many equal parts.
  QList<double> power = {0};
  // For a stored job: the job offset just after the line that made this block.
  std::int64_t sourceEnd = -1;

  bool operator==(const MotionBlock&) const = default;
};

}  // namespace orbel::sim
