#pragma once

#include <vector>

#include "design/geometry/point.h"
#include "design/geometry/rect.h"

namespace orbel {

// A straight segment from wherever the previous segment ended.
struct LineSeg {
  Point to;

  bool operator==(const LineSeg&) const = default;

  Point end() const { return to; }
  Rect boundsFrom(Point from) const { return Rect::spanned(from, to); }
  void flattenInto(std::vector<Point>& out, Point /*from*/, double /*tolerance*/, double /*scale*/) const {
    out.push_back(to);
  }
  LineSeg translated(Point offset) const { return {to + offset}; }
};

}  // namespace orbel
