#pragma once

#include <vector>

#include "design/geometry/point.h"

namespace orbel {

// A run of points in millimetres (font units inside the font readers); closed when the last
// point joins back to the first.
struct Polyline {
  std::vector<Point> points;
  bool closed = false;

  bool operator==(const Polyline&) const = default;

  // Points scaled about the origin; same closed flag.
  Polyline scaledXY(double sx, double sy) const {
    Polyline out{{}, closed};
    out.points.reserve(points.size());
    for (const Point& p : points) out.points.push_back({p.x * sx, p.y * sy});
    return out;
  }

  // Points moved by the offset; same closed flag.
  Polyline translated(Point offset) const {
    Polyline out{{}, closed};
    out.points.reserve(points.size());
    for (const Point& p : points) out.points.push_back(p + offset);
    return out;
  }
};

}  // namespace orbel
