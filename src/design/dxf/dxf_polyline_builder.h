#pragma once

#include <optional>
#include <vector>

#include "design/geometry/elliptic_arc_seg.h"
#include "design/geometry/vector_path.h"

namespace orbel {

// A polyline vertex with the bulge of the edge that leaves it: tan of a quarter of the edge's
// included angle, positive counter-clockwise, 0 for a straight edge.
struct DxfVertex {
  Point point;
  double bulge = 0;

  bool operator==(const DxfVertex&) const = default;
};

class DxfPolylineBuilder {
 public:
  // The circular arc from p1 to p2 for a bulge; nothing when the bulge is not finite, the ends
  // coincide, or the arc degenerates.
  static std::optional<EllipticArcSeg> bulgeArc(Point p1, Point p2, double bulge);

  // Lines and bulge arcs through the vertices; nothing with fewer than 2. A closed polyline's
  // straight closing edge is left to the closed flag; a bulged one is drawn.
  static std::optional<VectorPath> build(const std::vector<DxfVertex>& vertices, bool closed);
};

}  // namespace orbel
