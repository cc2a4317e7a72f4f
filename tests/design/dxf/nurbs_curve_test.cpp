/*
 * Checks NurbsCurve on hand-built curves: which curves are valid, their domain and interior knots,
 * point evaluation, and the cubic fit from toCubicSegs. Points are checked against basis and
 * byBasis, a separate Cox–de Boor evaluation in this file, rather than against stored numbers.
 * Fits are measured by maxDistanceToFit against the curve itself. The fit tests also read the
 * piece and work limits through hitLimit and through the allowance passed by reference.
 */
#include "design/dxf/nurbs_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "design/geometry/point_printer.h"

namespace orbel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kHalfRoot2 = std::sqrt(0.5);

// Four controls of degree 3, unit weights and clamped knots give a single knot span, so the curve
// is a plain cubic Bézier and its fit should return its own control points.
NurbsCurve cubicBezier() {
  return {3, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}, {1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}};
}

// The unit circle as nine weighted control points of degree 2 over four quarter spans.
NurbsCurve unitCircle() {
  // The corner controls take weight sqrt(0.5), the cosine of 45 degrees, which makes each
  // quadratic quarter an exact arc; the evaluation test checks that the radius stays 1.
  const double w = kHalfRoot2;
  return {2,
          {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}},
          {1, w, 1, w, 1, w, 1, w, 1},
          {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}};
}

// The B-spline basis by the Cox–de Boor recursion: an evaluation independent of De Boor's
// algorithm to check pointAt against.
double basis(const std::vector<double>& u, int i, int p, double t) {
  // Degree 0 uses half-open spans, so the last non-empty span also takes t equal to the final knot
  // and the basis still sums to 1 there. For the circle at t = 1, only i = 8 (0.75 to 1) gives 1.
  if (p == 0) {
    const bool last = t == u.back() && u[i] < u[i + 1] && u[i + 1] == u.back();
    return (u[i] <= t && t < u[i + 1]) || last ? 1.0 : 0.0;
  }
  double left = 0, right = 0;
  // A term whose knot interval has zero width, as at repeated knots, stays 0 instead of dividing
  // by zero.
  if (u[i + p] > u[i]) left = (t - u[i]) / (u[i + p] - u[i]) * basis(u, i, p - 1, t);
  if (u[i + p + 1] > u[i + 1])
    right = (u[i + p + 1] - t) / (u[i + p + 1] - u[i + 1]) * basis(u, i + 1, p - 1, t);
  return left + right;
}

// The rational form scales each basis value by its weight, then divides the weighted sum of
// controls by the summed weighted basis.
Point byBasis(const NurbsCurve& c, double t) {
  double x = 0, y = 0, w = 0;
  for (size_t i = 0; i < c.controlPoints.size(); ++i) {
    const double b = basis(c.knots, int(i), c.degree, t) * c.weights[i];
    x += b * c.controlPoints[i].x;
    y += b * c.controlPoints[i].y;
    w += b;
  }
  return {x / w, y / w};
}

double maxDistanceToFit(const NurbsCurve& c, const NurbsCubicFit& fit) {
  // Each fitted piece is compared with the curve over its own parameter range: pieces are found
  // by walking the curve densely and measuring to the nearest point of the flattened fit.
  std::vector<Point> flat{fit.start};
  Point from = fit.start;
  for (const CubicSeg& s : fit.segs) {
    // Each piece becomes 64 chords, so the measured distance includes a small flattening error on
    // top of the fit error.
    for (int i = 1; i <= 64; ++i) flat.push_back(CubicSeg::pointAt(from, s.c1, s.c2, s.to, i / 64.0));
    from = s.to;
  }
  const auto [lo, hi] = c.domain();
  double worst = 0;
  for (int i = 0; i <= 2000; ++i) {
    const Point p = c.pointAt(lo + (hi - lo) * i / 2000.0);
    double best = kInf;
    for (size_t k = 0; k + 1 < flat.size(); ++k) {
      const Point a = flat[k], ab = flat[k + 1] - a;
      const double len2 = ab.x * ab.x + ab.y * ab.y;
      // s is the clamped fraction along the chord of the foot of the perpendicular from p; a
      // zero-length chord just uses its start.
      const double s = len2 == 0 ? 0 : std::clamp(((p - a).x * ab.x + (p - a).y * ab.y) / len2, 0.0, 1.0);
      best = std::min(best, distance(p, a + ab * s));
    }
    worst = std::max(worst, best);
  }
  return worst;
}

// Each failing row changes one field of a copy of the valid Bézier. Degree 4 on four controls
// wants five controls and nine knots, knot 4 at -1 falls below knot 3, and all-zero knots leave a
// domain of width 0.
TEST(NurbsCurve, ValidityNeedsAConsistentCurve) {
  struct Row {
    const char* name;
    NurbsCurve curve;
    bool valid;
  };
  const NurbsCurve ok = cubicBezier();
  auto with = [&](auto change) {
    NurbsCurve c = ok;
    change(c);
    return c;
  };
  const std::vector<Row> rows = {
      {"bezier", ok, true},
      {"circle", unitCircle(), true},
      {"degree 0", with([](NurbsCurve& c) { c.degree = 0; }), false},
      {"too few controls", with([](NurbsCurve& c) { c.degree = 4; }), false},
      {"weights missing", with([](NurbsCurve& c) { c.weights.pop_back(); }), false},
      {"knots missing", with([](NurbsCurve& c) { c.knots.pop_back(); }), false},
      {"knots decrease", with([](NurbsCurve& c) { c.knots[4] = -1; }), false},
      {"knot infinite", with([](NurbsCurve& c) { c.knots[7] = kInf; }), false},
      {"zero weight", with([](NurbsCurve& c) { c.weights[1] = 0; }), false},
      {"control NaN", with([](NurbsCurve& c) { c.controlPoints[2].y = std::nan(""); }), false},
      {"empty domain", with([](NurbsCurve& c) { c.knots = {0, 0, 0, 0, 0, 0, 0, 0}; }), false},
  };
  for (const Row& r : rows) EXPECT_EQ(r.curve.isValid(), r.valid) << r.name;
}

TEST(NurbsCurve, DomainAndInteriorKnots) {
  const NurbsCurve circle = unitCircle();
  EXPECT_EQ(circle.domain(), (std::pair<double, double>{0, 1}));
  // The circle's doubled knots at 0.25, 0.5 and 0.75 are listed once each.
  EXPECT_EQ(circle.interiorKnots(), (std::vector<double>{0.25, 0.5, 0.75}));
  EXPECT_EQ(cubicBezier().interiorKnots(), std::vector<double>{});
  NurbsCurve broken = circle;
  broken.weights.clear();
  EXPECT_EQ(broken.domain(), (std::pair<double, double>{0, 1}));  // domain needs only the knots
  EXPECT_TRUE(broken.interiorKnots().empty());
  EXPECT_EQ(NurbsCurve{}.domain(), (std::pair<double, double>{0, 0}));
  // The circle's controls span -1 to 1 on both axes, so their box diagonal is sqrt(2² + 2²) =
  // sqrt(8).
  EXPECT_DOUBLE_EQ(circle.controlDiagonal(), std::sqrt(8.0));
  EXPECT_EQ(NurbsCurve{}.controlDiagonal(), 0);
}

TEST(NurbsCurve, PointAtAgreesWithTheBasisFunctions) {
  // Six controls of degree 3 need ten knots; the spans of unequal length and the uneven weights
  // cover the domain 0 to 4.
  NurbsCurve uneven{3,
                    {{0, 0}, {2, 5}, {4, -1}, {7, 3}, {9, 9}, {12, 0}},
                    {1, 2, 0.5, 1, 3, 1},
                    {0, 0, 0, 0, 1, 1.5, 4, 4, 4, 4}};
  for (const NurbsCurve& c : {cubicBezier(), unitCircle(), uneven}) {
    const auto [lo, hi] = c.domain();
    for (int i = 0; i <= 40; ++i) {
      const double t = lo + (hi - lo) * i / 40.0;
      const Point got = c.pointAt(t);
      const Point want = byBasis(c, t);
      EXPECT_NEAR(got.x, want.x, 1e-9) << "t=" << t;
      EXPECT_NEAR(got.y, want.y, 1e-9) << "t=" << t;
    }
  }
  const NurbsCurve circle = unitCircle();
  for (int i = 0; i <= 100; ++i) EXPECT_NEAR(circle.pointAt(i / 100.0).length(), 1, 1e-12);
  // Held to the domain; an invalid curve answers its first control point.
  EXPECT_EQ(circle.pointAt(-3), circle.pointAt(0));
  EXPECT_EQ(circle.pointAt(7), circle.pointAt(1));
  NurbsCurve broken = cubicBezier();
  broken.knots.pop_back();
  EXPECT_EQ(broken.pointAt(0.5), (Point{0, 0}));
  EXPECT_EQ(NurbsCurve{}.pointAt(0.5), (Point{0, 0}));
}

TEST(NurbsCurve, CubicFitMatchesASingleBezierSpanExactly) {
  const NurbsCubicFit fit = cubicBezier().toCubicSegs(1e-6);
  ASSERT_EQ(fit.segs.size(), 1u);
  EXPECT_FALSE(fit.hitLimit);
  EXPECT_EQ(fit.start, (Point{0, 0}));
  EXPECT_NEAR(fit.segs[0].c1.x, 1, 1e-12);
  EXPECT_NEAR(fit.segs[0].c1.y, 2, 1e-12);
  EXPECT_NEAR(fit.segs[0].c2.x, 3, 1e-12);
  EXPECT_NEAR(fit.segs[0].c2.y, 2, 1e-12);
  EXPECT_EQ(fit.segs[0].to, (Point{4, 0}));
}

TEST(NurbsCurve, CubicFitStaysWithinTheTolerance) {
  for (double tol : {1e-2, 1e-4, 1e-6}) {
    const NurbsCubicFit fit = unitCircle().toCubicSegs(tol);
    EXPECT_FALSE(fit.hitLimit) << tol;
    EXPECT_GE(fit.segs.size(), 4u) << tol;  // at least one piece per knot span
    EXPECT_LE(maxDistanceToFit(unitCircle(), fit), tol * 1.01) << tol;
  }
  // Finer tolerances need more pieces.
  EXPECT_LT(unitCircle().toCubicSegs(1e-2).segs.size(), unitCircle().toCubicSegs(1e-6).segs.size());
}

TEST(NurbsCurve, CubicFitIsBoundedAndSaysSo) {
  // A tolerance of 0 cannot be met by cubics on a circle: each span halves 10 times at most.
  const NurbsCubicFit exact = unitCircle().toCubicSegs(0);
  EXPECT_TRUE(exact.hitLimit);
  EXPECT_LE(exact.segs.size(), 4u * 1024u);

  // Many spans: the 4096-piece ceiling stops further halving, but every span keeps a piece.
  NurbsCurve wiggle;
  wiggle.degree = 3;
  // The controls alternate between y = 50 and y = -50, so every span bends sharply.
  for (int i = 0; i < 5000; ++i) wiggle.controlPoints.push_back({double(i), i % 2 ? 50.0 : -50.0});
  wiggle.weights.assign(wiggle.controlPoints.size(), 1.0);
  for (int i = 0; i < 4; ++i) wiggle.knots.push_back(0);
  // Four clamped knots at each end and the integers 1 to 4996 between them make 5004 knots (5000 +
  // 3 + 1) and 4997 spans of length 1.
  for (int i = 1; i < 5000 - 3; ++i) wiggle.knots.push_back(i);
  for (int i = 0; i < 4; ++i) wiggle.knots.push_back(5000 - 3);
  ASSERT_TRUE(wiggle.isValid());
  const NurbsCubicFit many = wiggle.toCubicSegs(0);
  EXPECT_TRUE(many.hitLimit);
  EXPECT_GE(many.segs.size(), 4997u);
  // Each of the 4997 spans keeps a piece, and the upper bound allows up to 8192 more pieces from
  // halving.
  EXPECT_LT(many.segs.size(), 4997u + 4096u * 2);

  // No work allowance left: one piece per span, the limit reported, the cost still counted.
  int64_t work = 0;
  // With an allowance of 0 the fit still takes one piece per span and subtracts that minimum cost,
  // which leaves work below zero.
  const NurbsCubicFit cheap = unitCircle().toCubicSegs(1e-9, work);
  EXPECT_EQ(cheap.segs.size(), 4u);
  EXPECT_TRUE(cheap.hitLimit);
  EXPECT_EQ(work, -unitCircle().minimumFitWork());

  NurbsCurve broken = unitCircle();
  broken.knots.clear();
  // A curve without knots gives no pieces and reports no limit, and start is its first control
  // point (1, 0).
  const NurbsCubicFit none = broken.toCubicSegs(0.1);
  EXPECT_TRUE(none.segs.empty());
  EXPECT_FALSE(none.hitLimit);
  EXPECT_EQ(none.start, (Point{1, 0}));
}

}  // namespace
}  // namespace orbel
