/*
 * Evaluates, bounds and flattens one elliptic arc segment. pointAt turns the axis-aligned point
 * (radiusX cos t, radiusY sin t) by rotation and adds the center. Start, end, bounds and
 * flattening all sample pointAt, and boundsFrom adds the parameters where x or y reach an extreme.
 * flattenInto takes its point count from CurveTolerance and never writes the start point, because
 * that is the previous segment's end and is already in the output.
 */
#include "design/geometry/elliptic_arc_seg.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "design/geometry/curve_tolerance.h"

namespace orbel {

Point EllipticArcSeg::pointAt(double t) const {
  const double ct = std::cos(t);
  const double st = std::sin(t);
  const double cp = std::cos(rotation);
  const double sp = std::sin(rotation);
  return {center.x + radiusX * ct * cp - radiusY * st * sp, center.y + radiusX * ct * sp + radiusY * st * cp};
}

bool EllipticArcSeg::isFullTurn() const {
  return std::abs(sweep) >= kFullTurn;
}

Rect EllipticArcSeg::boundsFrom(Point from) const {
  Rect r = Rect::spanned(from, end());
  const double lo = std::min(startAngle, startAngle + sweep);
  const double hi = std::max(startAngle, startAngle + sweep);
  // An infinite or NaN angle range leaves only the start and end points in the box.
  if (!std::isfinite(lo) || !std::isfinite(hi)) return r;
  const double cp = std::cos(rotation);
  const double sp = std::sin(rotation);
  // The parameters where x (first) and y (second) of the ellipse turn.
  const double bases[2] = {std::atan2(-radiusY * sp, radiusX * cp), std::atan2(radiusY * cp, radiusX * sp)};
  constexpr double kEps = 1e-12;
  constexpr double pi = std::numbers::pi;
  for (double v : bases) {
    if (hi - lo >= 2 * pi) {
      // A whole turn or more passes every extreme; the points repeat every 2π.
      r = r.including(pointAt(v)).including(pointAt(v + pi));
      continue;
    }
    // Extremes lie at v + kπ. The range of k is widened by one on each side so that rounding in
    // the divisions cannot skip one. For lo = 0, hi = π/2 and v = 0, k runs −1..2 and only m = 0
    // falls inside.
    const double kFirst = std::floor((lo - v) / pi) - 1;
    const double kLast = std::ceil((hi - v) / pi) + 1;
    for (double k = kFirst; k <= kLast; k += 1) {
      const double m = v + k * pi;
      if (m >= lo - kEps && m <= hi + kEps) r = r.including(pointAt(m));
    }
  }
  return r;
}

void EllipticArcSeg::flattenInto(std::vector<Point>& out, Point /*from*/, double tolerance,
                                 double scale) const {
  // The larger radius sets the count, so the whole arc is sampled as finely as its rounder side
  // needs.
  const double r = std::max(std::abs(radiusX), std::abs(radiusY));
  const int n = isFullTurn() ? CurveTolerance::circleSegments(r * scale, tolerance)
                             : CurveTolerance::arcSegments(r * scale, std::abs(sweep), tolerance);
  // The loop starts at i = 1 because the arc's start is the previous segment's end, already in
  // out.
  for (int i = 1; i <= n; ++i) out.push_back(pointAt(startAngle + i * sweep / n));
}

EllipticArcSeg EllipticArcSeg::translated(Point offset) const {
  EllipticArcSeg moved = *this;
  moved.center = center + offset;
  return moved;
}

}  // namespace orbel
