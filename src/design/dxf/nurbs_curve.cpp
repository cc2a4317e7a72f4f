/*
 * Evaluates a rational B-spline with de Boor's scheme in homogeneous coordinates and turns it into
 * cubic Bézier segments. toCubicSegs cuts the domain at each distinct interior knot and fitSpan
 * fits each span, halving it while the sampled deviation exceeds the tolerance and depth, segment
 * count and work allow. Every fit is charged against a caller-owned work counter held by
 * reference, so successive splines drawing on the same counter share one budget. Every public
 * operation first passes isValid, and evaluation clamps finite parameters into the domain.
 */
#include "design/dxf/nurbs_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbel {

namespace {

struct Homogeneous {
  double x;
  double y;
  double w;
};

}  // namespace

// work refers to the caller's counter and is decremented in place; segs is the output vector,
// appended to in parameter order.
struct NurbsCurve::FitState {
  double tolerance;
  int64_t& work;
  int64_t costPerFit;
  std::vector<CubicSeg>& segs;
};

// Returns whether a limit kept the fit from meeting the tolerance.
bool NurbsCurve::fitSpan(FitState& ctx, double a, double b, int depth) const {
  // An empty, reversed or NaN span fits nothing and reports no limit.
  if (!(a < b)) return false;
  ctx.work -= ctx.costPerFit;
  const Point p0 = evaluate(a);
  const Point p3 = evaluate(b);
  const Point q1 = evaluate(a + (b - a) / 3);
  const Point q2 = evaluate(a + 2 * (b - a) / 3);
  // The Bézier through the four points at parameters 0, 1/3, 2/3 and 1.
  const Point c1 = q1 * 3 - q2 * 1.5 - p0 * (5.0 / 6) + p3 * (1.0 / 3);
  const Point c2 = q2 * 3 - q1 * 1.5 - p3 * (5.0 / 6) + p0 * (1.0 / 3);
  double deviation = 0;
  // Deviation is measured at 15 interior parameters s = 1/16 … 15/16, comparing points at the same
  // parameter, so it can exceed the true distance between the curves.
  for (int i = 1; i <= 15; ++i) {
    const double s = i / 16.0;
    deviation =
        std::max(deviation, distance(evaluate(a + (b - a) * s), CubicSeg::pointAt(p0, c1, c2, p3, s)));
  }
  // a < m < b guards spans too narrow in floating point to be split.
  const double m = a + (b - a) / 2;
  // Two halves cost two more fits; a budget that cannot pay for them takes this piece as it is.
  if (deviation > ctx.tolerance && depth < kMaxDepth && ctx.segs.size() < size_t(kMaxSegments) && a < m &&
      m < b && ctx.work >= 2 * ctx.costPerFit) {
    const bool left = fitSpan(ctx, a, m, depth + 1);
    const bool right = fitSpan(ctx, m, b, depth + 1);
    return left || right;
  }
  // Only the controls and end are stored; each segment starts where the previous one ended, the
  // first at out.start.
  ctx.segs.push_back({c1, c2, p3});
  return deviation > ctx.tolerance;
}

bool NurbsCurve::isValid() const {
  const int p = degree;
  const size_t n = controlPoints.size();
  // Needs more control points than the degree, one weight per point and n + p + 1 knots, with all
  // weights positive.
  if (p < 1 || n <= size_t(p)) return false;
  if (weights.size() != n || knots.size() != n + size_t(p) + 1) return false;
  for (double w : weights)
    if (!std::isfinite(w) || w <= 0) return false;
  for (const Point& pt : controlPoints)
    if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) return false;
  for (size_t i = 0; i < knots.size(); ++i) {
    if (!std::isfinite(knots[i])) return false;
    if (i > 0 && knots[i] < knots[i - 1]) return false;
  }
  // The domain knots[p] … knots[n] must not be empty.
  return knots[n] > knots[size_t(p)];
}

std::pair<double, double> NurbsCurve::domain() const {
  const size_t n = controlPoints.size();
  // For degree 3, four points and knots 0,0,0,0,1,1,1,1 this gives [0, 1]; otherwise {0, 0}.
  if (degree > 0 && size_t(degree) < n && knots.size() > n) return {knots[size_t(degree)], knots[n]};
  return {0, 0};
}

std::vector<double> NurbsCurve::interiorKnots() const {
  std::vector<double> out;
  if (!isValid()) return out;
  const auto [lo, hi] = domain();
  // Tolerance relative to the domain length; knots at the ends or repeating the previous one are
  // left out, so clamped knots 0,0,0,0,0.5,0.5,1,1,1,1 give just 0.5.
  const double eps = (hi - lo) * 1e-12;
  for (double k : knots) {
    if (!(k > lo + eps && k < hi - eps)) continue;
    if (!out.empty() && std::abs(k - out.back()) <= eps) continue;
    out.push_back(k);
  }
  return out;
}

// Diagonal of the bounding box of the finite control points; 0 when there are none.
double NurbsCurve::controlDiagonal() const {
  bool any = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (const Point& p : controlPoints) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (!any) {
      minX = maxX = p.x;
      minY = maxY = p.y;
      any = true;
    } else {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  return any ? std::hypot(maxX - minX, maxY - minY) : 0.0;
}

// Index k with knots[k] <= t < knots[k+1], found by bisection and clamped into [p, n-1]; t at or
// past the domain end takes the last span so the final point is reached.
int NurbsCurve::findSpan(double t) const {
  const int p = degree;
  const int n = int(controlPoints.size());
  if (t >= knots[size_t(n)]) return n - 1;
  if (t <= knots[size_t(p)]) return p;
  int low = p;
  int high = n;
  int mid = (low + high) / 2;
  while (true) {
    if (knots[size_t(mid)] <= t && t < knots[size_t(mid) + 1]) break;
    if (t < knots[size_t(mid)])
      high = mid;
    else
      low = mid;
    const int next = (low + high) / 2;
    // Stops when bisection no longer moves, for instance between repeated knots.
    if (next == mid) break;
    mid = next;
  }
  return std::clamp(mid, p, n - 1);
}

Point NurbsCurve::pointAt(double t) const {
  // An invalid curve answers with its first control point, or the origin when there are none.
  if (!isValid()) return controlPoints.empty() ? Point{} : controlPoints.front();
  return evaluate(t);
}

Point NurbsCurve::evaluate(double t) const {
  const auto [lo, hi] = domain();
  if (std::isfinite(t)) t = std::clamp(t, lo, hi);
  const int p = degree;
  const int k = findSpan(t);
  // Small degrees (all real drawings) stay on the stack.
  Homogeneous local[16];
  std::vector<Homogeneous> heap;
  Homogeneous* d = local;
  if (p + 1 > 16) {
    heap.resize(size_t(p) + 1);
    d = heap.data();
  }
  // The p + 1 control points that shape span k, premultiplied by their weights.
  for (int j = 0; j <= p; ++j) {
    const size_t i = size_t(k - p + j);
    const double w = weights[i];
    d[j] = {controlPoints[i].x * w, controlPoints[i].y * w, w};
  }
  for (int r = 1; r <= p; ++r) {
    for (int j = p; j >= r; --j) {
      const double left = knots[size_t(k - p + j)];
      const double denom = knots[size_t(j + 1 + k - r)] - left;
      // Coinciding knots give alpha 0 instead of a division by zero.
      const double alpha = denom > 0 ? (t - left) / denom : 0.0;
      d[j] = {(1 - alpha) * d[j - 1].x + alpha * d[j].x, (1 - alpha) * d[j - 1].y + alpha * d[j].y,
              (1 - alpha) * d[j - 1].w + alpha * d[j].w};
    }
  }
  const Homogeneous h = d[p];
  // Divides back by the weight; a weight that is too small or not finite returns the unnormalised
  // sum.
  if (std::isfinite(h.w) && std::abs(h.w) >= 1e-300) return {h.x / h.w, h.y / h.w};
  return {h.x, h.y};
}

int64_t NurbsCurve::minimumFitWork() const {
  if (!isValid()) return 0;
  const int64_t perPoint = int64_t(degree + 1) * int64_t(degree + 1);
  // The least the fit costs: one fit per knot span at the same per-fit cost fitSpan charges, e.g.
  // one interior knot at degree 3 means 2 × kPointsPerFit × 16.
  return int64_t(interiorKnots().size() + 1) * kPointsPerFit * perPoint;
}

NurbsCubicFit NurbsCurve::toCubicSegs(double tolerance) const {
  // A budget of half the int64 range, local to this call, so the decrements cannot overflow it.
  int64_t unlimited = std::numeric_limits<int64_t>::max() / 2;
  return toCubicSegs(tolerance, unlimited);
}

NurbsCubicFit NurbsCurve::toCubicSegs(double tolerance, int64_t& work) const {
  NurbsCubicFit out;
  if (!isValid()) {
    out.start = controlPoints.empty() ? Point{} : controlPoints.front();
    return out;
  }
  // A non-finite or non-positive tolerance becomes 0, so spans keep halving until a depth, segment
  // or work limit stops them.
  if (!std::isfinite(tolerance) || tolerance <= 0) tolerance = 0;
  const auto [lo, hi] = domain();
  std::vector<double> breaks;
  breaks.push_back(lo);
  // Breaking at interior knots keeps each fitted span within one polynomial piece of the spline.
  for (double k : interiorKnots()) breaks.push_back(k);
  breaks.push_back(hi);
  FitState state{tolerance, work, int64_t(kPointsPerFit) * (degree + 1) * (degree + 1), out.segs};
  for (size_t i = 0; i + 1 < breaks.size(); ++i)
    if (fitSpan(state, breaks[i], breaks[i + 1], 0)) out.hitLimit = true;
  out.start = evaluate(lo);
  return out;
}

}  // namespace orbel
