#pragma once

#include <vector>

#include "design/geometry/point.h"
#include "design/geometry/rect.h"

namespace orbel {

// An arc of an ellipse whose x axis is turned by `rotation`, running from `startAngle` through
// the signed `sweep` (radians, ellipse parameter). Circles and rounded corners have equal radii
// and rotation 0.
struct EllipticArcSeg {
  Point center;
  double radiusX = 0;
  double radiusY = 0;
  double rotation = 0;
  double startAngle = 0;
  double sweep = 0;

  bool operator==(const EllipticArcSeg&) const = default;

  static constexpr double kFullTurn = 6.283185306179586;

  Point pointAt(double t) const;
  Point start() const { return pointAt(startAngle); }
  Point end() const { return pointAt(startAngle + sweep); }
  bool isFullTurn() const;

  // The box around `from`, the end point and the ellipse's extremes that the arc passes.
  Rect boundsFrom(Point from) const;
  // Appends the points at equal angle steps, the last being the end point.
  void flattenInto(std::vector<Point>& out, Point from, double tolerance, double scale) const;
  EllipticArcSeg translated(Point offset) const;
};

}  // namespace orbel
