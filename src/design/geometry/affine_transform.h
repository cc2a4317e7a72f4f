#pragma once

#include "design/geometry/point.h"
#include "design/geometry/vector_path.h"

namespace orbel {

// A plane affine map: x' = a·x + c·y + e, y' = b·x + d·y + f. Placing drawing blocks, SVG
// transforms and unit conversion all reduce to one of these applied to whole paths.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  bool operator==(const AffineTransform&) const = default;

  static AffineTransform translation(Point offset) { return {1, 0, 0, 1, offset.x, offset.y}; }
  static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(double radians);

  Point map(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // This map applied after `inner`.
  AffineTransform operator*(const AffineTransform& inner) const;
  double determinant() const { return a * d - b * c; }
  bool isIdentity() const { return *this == AffineTransform{}; }
  bool isFinite() const;
};

// The path mapped point for point. Elliptic arcs stay elliptic arcs (an affine image of an
// ellipse is one); a mirroring map reverses their parameter so the arc still runs from the mapped
// start to the mapped end.
VectorPath transformPath(const VectorPath& path, const AffineTransform& m);

}  // namespace orbel
