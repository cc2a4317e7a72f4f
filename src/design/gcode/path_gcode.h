#pragma once

#include <span>

#include "design/gcode/gcode_lines.h"
#include "design/geometry/vector_path.h"

namespace orbel {

// Writes vector paths (drawn shapes, imported drawings) segment by segment: straight segments as
// straight moves, circular arcs as G2/G3 when the element is scaled uniformly, everything else
// flattened under the curve tolerance. A local point p lands at (p.x·scaleX, p.y·scaleY) + origin.
class PathGcode {
 public:
  static GcodeLines generate(std::span<const VectorPath> paths, bool constantPower, Point origin, int s,
                             double feed, double scaleX, double scaleY, double tolerance);
};

}  // namespace orbel
