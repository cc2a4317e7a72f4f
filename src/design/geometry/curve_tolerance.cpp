/*
 * Keeps one shared curve tolerance and derives segment counts from it. Bézier step counts come
 * from a curve's deviation. Arc and circle chord counts come from the angle at which a chord's sag
 * equals the tolerance, bounded by per-turn minimum and maximum counts.
 */
#include "design/geometry/curve_tolerance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orbel {

namespace {
double gMm = CurveTolerance::kDefaultMm;
}

double CurveTolerance::mm() {
  return gMm;
}

void CurveTolerance::setMm(double value) {
  // Non-finite values are ignored and the rest are clamped to [kMinMm, kMaxMm].
  if (!std::isfinite(value)) return;
  gMm = std::clamp(value, kMinMm, kMaxMm);
}

double CurveTolerance::cubicDeviation(Point p0, Point c1, Point c2, Point p3) {
  const double a = (p0 - c1 * 2 + c2).length();
  const double b = (c1 - c2 * 2 + p3).length();
  return 0.75 * std::max(a, b);
}

int CurveTolerance::bezierSteps(double deviation, double tolerance) {
  // Unusable input gives the largest step count.
  if (!std::isfinite(deviation) || !std::isfinite(tolerance) || tolerance <= 0) return kMaxBezierSteps;
  if (deviation <= tolerance) return 1;
  // The flattening error shrinks with the square of the step count, hence the square root; e.g.
  // deviation 1 and tolerance 0.01 give 10 steps.
  const double n = std::ceil(std::sqrt(deviation / tolerance));
  return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMaxBezierSteps)));
}

int CurveTolerance::arcSegments(double radius, double sweep, double tolerance) {
  sweep = std::abs(sweep);
  if (!std::isfinite(sweep) || sweep <= 0) return 1;
  const double f = std::min(sweep / (2 * std::numbers::pi), 1.0);
  const int minimum = std::max(static_cast<int>(std::ceil(kMinCircleSegments * f)), 1);
  int maximum = static_cast<int>(std::ceil(kMaxCircleSegments * f));
  tolerance = (std::isfinite(tolerance) && tolerance > 0) ? std::clamp(tolerance, kMinMm, kMaxMm) : gMm;
  const double r = std::abs(radius);
  // A radius at or below the tolerance gets only the minimum count for its share of a turn.
  if (!std::isfinite(r) || r <= tolerance) return minimum;
  // A chord spanning angle θ on radius r sags r·(1 − cos(θ/2)); solving for the tolerance gives
  // this θ. E.g. r = 10 and tolerance 0.01 give θ ≈ 0.0895, so a full turn needs ceil(6.283 /
  // 0.0895) = 71 before clamping.
  const double theta = 2 * std::acos(1 - tolerance / r);
  maximum = std::max(maximum, minimum);
  if (!std::isfinite(theta) || theta <= 0) return maximum;
  const double n = std::ceil(sweep / theta);
  return static_cast<int>(std::clamp(n, static_cast<double>(minimum), static_cast<double>(maximum)));
}

int CurveTolerance::circleSegments(double radius, double tolerance) {
  const int n = arcSegments(radius, 2 * std::numbers::pi, tolerance);
  // Rounds up to a multiple of four, e.g. 71 becomes 72 and 72 stays 72.
  return (n + 3) / 4 * 4;
}

}  // namespace orbel
