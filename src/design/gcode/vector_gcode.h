#pragma once

#include <span>

#include "design/gcode/gcode_lines.h"
#include "design/model/polyline.h"

namespace orbel {

// Writes polylines (text outlines, open contours of filled groups) as straight cutting moves,
// each framed by "M5": a travel to its first point, the laser on, a move to every further point,
// and a closing move for closed polylines.
class VectorGcode {
 public:
  static GcodeLines generate(std::span<const Polyline> polylines, bool constantPower, int s, double feed);
};

}  // namespace orbel
