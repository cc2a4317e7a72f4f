/*
 * Evaluates, bounds and flattens cubic Bézier segments whose start point is supplied by the
 * caller. The bounds add the curve's turning points to its end points. Flattening asks
 * CurveTolerance for a step count from the control polygon's deviation at the given scale.
 */
#include "design/geometry/cubic_seg.h"

#include <cmath>

#include "design/geometry/curve_tolerance.h"

namespace orbel {

namespace {

// Parameters in (0, 1) where the derivative of one coordinate vanishes.
void turningPoints(double p0, double c1, double c2, double p3, std::vector<double>& ts) {
  // One coordinate's derivative divided by 3 is a·t² + b·t + c with these coefficients; its roots
  // inside (0, 1) are the turning points.
  const double a = -p0 + 3 * c1 - 3 * c2 + p3;
  const double b = 2 * p0 - 4 * c1 + 2 * c2;
  const double c = c1 - p0;
  auto take = [&ts](double t) {
    if (t > 0 && t < 1) ts.push_back(t);
  };
  // When a is near zero the derivative is linear, with root −c/b. When b is near zero too, the
  // coordinate has no turning point.
  if (std::abs(a) >= 1e-12) {
    const double disc = b * b - 4 * a * c;
    if (disc >= 0) {
      const double s = std::sqrt(disc);
      take((-b + s) / (2 * a));
      take((-b - s) / (2 * a));
    }
  } else if (std::abs(b) >= 1e-12) {
    take(-c / b);
  }
}

}  // namespace

Point CubicSeg::pointAt(Point p0, Point c1, Point c2, Point p3, double t) {
  const double u = 1 - t;
  const double a = u * u * u;
  const double b = 3 * u * u * t;
  const double c = 3 * u * t * t;
  const double d = t * t * t;
  return {a * p0.x + b * c1.x + c * c2.x + d * p3.x, a * p0.y + b * c1.y + c * c2.y + d * p3.y};
}

Rect CubicSeg::boundsFrom(Point from) const {
  Rect r = Rect::spanned(from, to);
  std::vector<double> ts;
  ts.reserve(4);
  turningPoints(from.x, c1.x, c2.x, to.x, ts);
  turningPoints(from.y, c1.y, c2.y, to.y, ts);
  for (double t : ts) r = r.including(pointAt(from, c1, c2, to, t));
  return r;
}

void CubicSeg::flattenInto(std::vector<Point>& out, Point from, double tolerance, double scale) const {
  const int n =
      CurveTolerance::bezierSteps(CurveTolerance::cubicDeviation(from, c1, c2, to) * scale, tolerance);
  // n steps give n − 1 inner points at t = i/n, e.g. n = 4 adds t = 0.25, 0.5 and 0.75, then `to`
  // exactly. The start point is not appended.
  for (int i = 1; i < n; ++i) out.push_back(pointAt(from, c1, c2, to, static_cast<double>(i) / n));
  out.push_back(to);
}

}  // namespace orbel
