#pragma once

#include <vector>

#include "design/geometry/point.h"
#include "design/geometry/rect.h"

namespace orbel {

// A cubic Bézier from wherever the previous segment ended, over two control points.
struct CubicSeg {
  Point c1;
  Point c2;
  Point to;

  bool operator==(const CubicSeg&) const = default;

  Point end() const { return to; }
  // The tight box: the end points and the curve's turning points in x and y.
  Rect boundsFrom(Point from) const;
  // Appends the inner points at equal parameter steps (as many as the tolerance asks for at
  // the given scale), then the end point exactly.
  void flattenInto(std::vector<Point>& out, Point from, double tolerance, double scale) const;
  CubicSeg translated(Point offset) const { return {c1 + offset, c2 + offset, to + offset}; }

  static Point pointAt(Point p0, Point c1, Point c2, Point p3, double t);
};

}  // namespace orbel
