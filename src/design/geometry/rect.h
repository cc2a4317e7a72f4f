#pragma once

#include <algorithm>
#include <span>

#include "design/geometry/point.h"

namespace orbel {

// An axis-aligned rectangle: left/top are the smaller x/y (with y upward, top is the lower edge
// as drawn). The zero rectangle (all four 0) stands for "no outline" wherever bounds are united.
struct Rect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  bool operator==(const Rect&) const = default;

  double width() const { return right - left; }
  double height() const { return bottom - top; }
  Point center() const { return {(left + right) / 2, (top + bottom) / 2}; }
  bool isZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }

  // The smallest rectangle holding both.
  Rect united(const Rect& o) const {
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
            std::max(bottom, o.bottom)};
  }
  Rect including(Point p) const {
    return {std::min(left, p.x), std::min(top, p.y), std::max(right, p.x), std::max(bottom, p.y)};
  }

  // The empty rectangle at a point.
  static Rect at(Point p) { return {p.x, p.y, p.x, p.y}; }
  // The rectangle spanned by two corners in any order.
  static Rect spanned(Point a, Point b) { return at(a).including(b); }
  // The smallest rectangle around the points; the zero rectangle when there are none.
  static Rect around(std::span<const Point> points) {
    if (points.empty()) return {};
    Rect r = at(points.front());
    for (const Point& p : points.subspan(1)) r = r.including(p);
    return r;
  }
};

}  // namespace orbel
