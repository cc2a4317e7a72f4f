#pragma once

#include <cmath>

namespace orbel {

// A point or offset in millimetres (or font units inside the font readers). Compared exactly:
// equal records are the same numbers, which is what value equality of designs needs.
struct Point {
  double x = 0;
  double y = 0;

  bool operator==(const Point&) const = default;

  constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
  constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
  constexpr Point operator*(double k) const { return {x * k, y * k}; }
  constexpr Point operator-() const { return {-x, -y}; }

  double length() const { return std::hypot(x, y); }
};

inline double distance(Point a, Point b) {
  return (a - b).length();
}

}  // namespace orbel
