#pragma once

#include "sim/sim_types.h"

namespace orbel::sim {

// A stretch the laser travelled while burning, or a spot it burnt standing still (`from` equals
// `to`). `power` is the output in S units after overrides, M4 speed scaling and the $30 ceiling.
struct BurnSegment {
  SimPoint from;
  SimPoint to;
  double power = 0;
  SpindleMode mode = SpindleMode::off;
  double feed = 0;  // mm/min actually travelled; 0 for a spot
  SimDuration duration{0};

  bool operator==(const BurnSegment&) const = default;

  bool isSpot() const { return from == to; }
};

}  // namespace orbel::sim
