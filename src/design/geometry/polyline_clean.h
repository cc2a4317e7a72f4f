#pragma once

#include <span>
#include <vector>

#include "design/model/polyline.h"

namespace orbel {

// Removes the points a machine cannot tell apart before G-code is written: points within
// 0.0005 mm of the previous one, a closing point that repeats the first, and points within
// 0.002 mm of the straight run they sit on. Spikes and reversals survive.
class PolylineClean {
 public:
  static constexpr double kMinStepMm = 0.0005;
  static constexpr double kCollinearMm = 0.002;

  // The polyline passed in when nothing was removed.
  static Polyline clean(const Polyline& polyline);
  // Each cleaned; those left with fewer than 2 points are dropped.
  static std::vector<Polyline> cleanAll(std::span<const Polyline> polylines);
};

}  // namespace orbel
