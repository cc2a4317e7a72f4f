/*
 * Turns one quadratic TrueType contour into polyline vertices. It starts at the first on-curve
 * point, adds the implied midpoint between two off-curve points in a row, and flattens each curve
 * piece into a number of steps set by the curve's deviation and the tolerance. Every step is
 * charged to the glyph budget.
 */
#include "design/font/ttf_contour.h"

#include <cmath>
#include <optional>

#include "design/geometry/curve_tolerance.h"

namespace orbel {

namespace {

Point midpoint(Point a, Point b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

void addQuad(std::vector<Point>& out, Point p1, Point p2, double tolerance, GlyphBudget& budget) {
  const Point p0 = out.back();
  // |p0 − 2p1 + p2|/4 is how far the curve's midpoint lies from its chord.
  const double e = (p0 - p1 * 2 + p2).length() / 4;
  const int n = CurveTolerance::bezierSteps(e, tolerance);
  budget.spend(n);
  for (int k = 1; k < n; ++k) {
    const double u = static_cast<double>(k) / n;
    const double v = 1 - u;
    out.push_back(
        {v * v * p0.x + 2 * v * u * p1.x + u * u * p2.x, v * v * p0.y + 2 * v * u * p1.y + u * u * p2.y});
  }
  out.push_back(p2);
}

}  // namespace

std::vector<Point> tessellateTtfContour(std::span<const Point> points, std::span<const bool> onCurve,
                                        double tolerance, GlyphBudget& budget) {
  const size_t n = points.size();
  std::vector<Point> out;
  if (n == 0) return out;

  size_t s = n;
  for (size_t i = 0; i < n; ++i) {
    if (onCurve[i]) {
      s = i;
      break;
    }
  }
  if (s == n) {
    // Only off-curve points: they and the implied points between them are the vertices.
    budget.spend(static_cast<int64_t>(2 * n));
    out.reserve(2 * n);
    // With three off-curve points a, b and c, the vertices are m(c,a), a, m(a,b), b, m(b,c), c.
    out.push_back(midpoint(points[n - 1], points[0]));
    for (size_t i = 0; i < n; ++i) {
      out.push_back(points[i]);
      if (i + 1 < n) out.push_back(midpoint(points[i], points[i + 1]));
    }
    return out;
  }

  budget.spend(1);
  out.push_back(points[s]);
  std::optional<Point> pendingOff;
  // k runs up to n, so the walk wraps back to s; s is added again only as the end of a pending
  // curve.
  for (size_t k = 1; k <= n; ++k) {
    const size_t i = (s + k) % n;
    if (onCurve[i]) {
      if (pendingOff) {
        addQuad(out, *pendingOff, points[i], tolerance, budget);
        pendingOff.reset();
      } else if (k < n) {
        budget.spend(1);
        out.push_back(points[i]);
      }
    } else {
      // Two off-curve points in a row imply an on-curve point between them, where the first curve
      // ends.
      if (pendingOff) addQuad(out, *pendingOff, midpoint(*pendingOff, points[i]), tolerance, budget);
      pendingOff = points[i];
    }
  }
  return out;
}

}  // namespace orbel
