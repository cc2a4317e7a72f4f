/*
 * Tests VectorPath flattening, bounds, construction from polylines, translation and equality.
 * Flattened output is measured against dense samples of the true curves, taken with local helpers
 * that call the segments' own point evaluation rather than the flattening. The fixture resets the
 * global CurveTolerance after every test, because one test changes it and later tests would
 * otherwise flatten with that value.
 */
#include "design/geometry/vector_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "design/geometry/curve_tolerance.h"
#include "design/geometry/point_printer.h"

namespace orbel {
namespace {

constexpr double kPi = std::numbers::pi;

// Distance from p to the nearest segment of the polyline (closing edge included when closed).
double distanceToPolyline(Point p, const Polyline& line) {
  double best = std::numeric_limits<double>::infinity();
  const size_t n = line.points.size();
  // An open path of n points has n − 1 edges. A closed one adds the edge from the last point back
  // to the first through the modulo below.
  const size_t edges = line.closed ? n : n - 1;
  for (size_t i = 0; i < edges; ++i) {
    const Point a = line.points[i];
    const Point b = line.points[(i + 1) % n];
    const Point ab = b - a;
    const double len2 = ab.x * ab.x + ab.y * ab.y;
    // The projection onto the edge is clamped to [0, 1], so the nearest point stays on the
    // segment. A zero-length edge takes t = 0 and measures to its single point.
    double t = len2 == 0 ? 0 : ((p - a).x * ab.x + (p - a).y * ab.y) / len2;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, distance(p, a + ab * t));
  }
  return best;
}

// Dense samples of the true curve, independent of the flattening under test.
std::vector<Point> sampleCubic(Point p0, const CubicSeg& c, int n = 4000) {
  std::vector<Point> out;
  // Gives n + 1 samples, so both end points are included.
  for (int i = 0; i <= n; ++i) out.push_back(CubicSeg::pointAt(p0, c.c1, c.c2, c.to, double(i) / n));
  return out;
}
std::vector<Point> sampleArc(const EllipticArcSeg& a, int n = 4000) {
  std::vector<Point> out;
  // The angle advances from startAngle by sweep·i/n, so a negative sweep walks clockwise and the
  // last sample lands exactly at startAngle + sweep.
  for (int i = 0; i <= n; ++i) out.push_back(a.pointAt(a.startAngle + a.sweep * i / n));
  return out;
}

class VectorPathTest : public ::testing::Test {
 protected:
  void TearDown() override { CurveTolerance::setMm(CurveTolerance::kDefaultMm); }
};

TEST_F(VectorPathTest, FullCircleOfRadius10FlattensInto32PointsWithinTolerance) {
  const EllipticArcSeg circle{{0, 0}, 10, 10, 0, 0, 2 * kPi};
  const VectorPath path(circle.start(), {circle}, true);
  ASSERT_TRUE(path.hasCurves());
  // Scale 1 and tolerance 0.05. For a closed path the last flattened point equals the start and is
  // not kept.
  const Polyline flat = path.flatten(1, 0.05);
  EXPECT_TRUE(flat.closed);
  EXPECT_EQ(flat.points.size(), 32u);  // 33 with the start; the closing duplicate is dropped
  // The 1e-9 slack only absorbs floating-point rounding in the distance computation.
  for (const Point& p : sampleArc(circle)) EXPECT_LE(distanceToPolyline(p, flat), 0.05 + 1e-9);

  // A tiny circle still gets the minimum of 24 segments.
  const EllipticArcSeg tiny{{5, 5}, 0.03, 0.03, 0, 0, 2 * kPi};
  // At radius 0.03 the tolerance alone would allow very few segments, so the count of 24 shows a
  // lower bound is applied.
  EXPECT_EQ(VectorPath(tiny.start(), {tiny}, true).flatten(1, 0.05).points.size(), 24u);
}

TEST_F(VectorPathTest, CurvesStayWithinToleranceAtEveryScale) {
  struct Row {
    Point start;
    PathSeg seg;
  };
  const std::vector<Row> rows = {
      {{0, 0}, CubicSeg{{0, 30}, {40, 30}, {40, 0}}},
      {{0, 0}, CubicSeg{{50, 50}, {-50, 50}, {0, 0}}},   // a loop back onto its start
      {{1, 2}, CubicSeg{{100, -3}, {-80, 7}, {20, 2}}},  // an S with cusps
      {EllipticArcSeg{{3, 4}, 20, 8, 0.6, 0.3, 2.1}.start(), EllipticArcSeg{{3, 4}, 20, 8, 0.6, 0.3, 2.1}},
      {EllipticArcSeg{{0, 0}, 5, 12, -1.1, 2, -4}.start(), EllipticArcSeg{{0, 0}, 5, 12, -1.1, 2, -4}},
  };
  // Each curve runs at every tolerance and scale. The final point must equal the segment end
  // exactly, not just within tolerance.
  for (double tol : {0.005, 0.05, 0.3}) {
    for (double scale : {1.0, 4.0}) {
      for (const Row& r : rows) {
        const Polyline flat = VectorPath(r.start, {r.seg}).flatten(scale, tol);
        EXPECT_EQ(flat.points.back(), segEnd(r.seg));
        const std::vector<Point> truth = std::holds_alternative<CubicSeg>(r.seg)
                                             ? sampleCubic(r.start, std::get<CubicSeg>(r.seg))
                                             : sampleArc(std::get<EllipticArcSeg>(r.seg));
        double worst = 0;
        for (const Point& p : truth) worst = std::max(worst, distanceToPolyline(p, flat));
        // The deviation is measured after enlarging by scale.
        EXPECT_LE(worst * scale, tol * 1.0001) << "tol=" << tol << " scale=" << scale;
      }
    }
  }
}

TEST_F(VectorPathTest, CubicWithControlsOnTheChordIsOneSegment) {
  // The controls (3, 1.5) and (6, 3) lie on the chord y = x/2 from (0, 0) to (9, 4.5). The curve
  // deviates by zero, and flattening emits only the end point.
  const VectorPath path({0, 0}, {CubicSeg{{3, 1.5}, {6, 3}, {9, 4.5}}});
  const Polyline flat = path.flatten(1, 0.05);
  EXPECT_EQ(flat.points, (std::vector<Point>{{0, 0}, {9, 4.5}}));
}

TEST_F(VectorPathTest, BadToleranceOrScaleFallsBackToTheGlobalToleranceAndScaleOne) {
  // The global tolerance is set to 0.3, so the fallback output is the 0.3 reference. The ASSERT_NE
  // proves that 0.05 gives different output, so a fallback to anything else would be caught.
  CurveTolerance::setMm(0.3);
  const VectorPath path(
      {0, 0}, {CubicSeg{{0, 30}, {40, 30}, {40, 0}}, EllipticArcSeg{{50, 0}, 10, 10, 0, kPi, -kPi}});
  const Polyline reference = path.flatten(1, 0.3);
  ASSERT_NE(reference, path.flatten(1, 0.05));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Zero, negative, infinite and NaN tolerances must all behave like the global one, and the same
  // bad values for scale must behave like scale 1.
  for (double tol : {0.0, -1.0, inf, nan}) EXPECT_EQ(path.flatten(1, tol), reference) << tol;
  for (double scale : {0.0, -2.0, inf, nan}) EXPECT_EQ(path.flatten(scale, 0.3), reference) << scale;
}

TEST_F(VectorPathTest, StraightPathsKeepTheirFlatteningFromConstruction) {
  const Polyline square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true};
  // The repeated final (0, 0) becomes the fourth edge rather than a fifth point, giving four line
  // segments.
  const VectorPath path = VectorPath::fromPolyline(square);
  EXPECT_FALSE(path.hasCurves());
  ASSERT_EQ(path.segs().size(), 4u);
  const Polyline expected{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true};  // closing repeat dropped
  EXPECT_EQ(path.flatten(), expected);
  // A path without curves flattens the same way at any scale and tolerance.
  EXPECT_EQ(path.flatten(100, 0.005), expected);
  EXPECT_EQ(path.bounds(), (Rect{0, 0, 10, 10}));
}

TEST_F(VectorPathTest, FromPolylineEdgesAndUnionBounds) {
  // An empty polyline gives a path starting at the origin with no segments.
  const VectorPath empty = VectorPath::fromPolyline({});
  EXPECT_EQ(empty.start(), (Point{0, 0}));
  EXPECT_TRUE(empty.segs().empty());

  const VectorPath single = VectorPath::fromPolyline({{{50, 60}}, false});
  EXPECT_TRUE(single.segs().empty());
  EXPECT_EQ(single.bounds(), (Rect{50, 60, 50, 60}));  // the empty rectangle at the start
  EXPECT_EQ(single.flatten().points, (std::vector<Point>{{50, 60}}));

  const VectorPath line = VectorPath::fromPolyline({{{1, 2}, {3, -4}}, false});
  const VectorPath arc({-5, 0}, {EllipticArcSeg{{0, 0}, 5, 5, 0, kPi, -kPi}});  // upper half circle
  const std::vector<VectorPath> paths = {single, line, arc};
  // The single point's zero-size box at (50, 60) does not widen the union. The line supplies top
  // −4 and right 3, and the upper half circle supplies left −5, right 5 and bottom 5.
  EXPECT_EQ(unionPathBounds(paths), (Rect{-5, -4, 5, 5}));
  const std::vector<VectorPath> none = {single, empty};
  // When every path has a zero-size box, the union is the default Rect.
  EXPECT_EQ(unionPathBounds(none), Rect{});
}

TEST_F(VectorPathTest, BoundsAreTheTightBoxOfTheTrueCurve) {
  struct Row {
    Point start;
    PathSeg seg;
  };
  // The rows include extremes inside a segment: the loop, the S curve, a cubic whose controls
  // coincide, an arc with negative sweep, an arc of 30 radians that wraps round several times, and
  // a short arc with no axis extreme inside it.
  const std::vector<Row> rows = {
      {{0, 0}, CubicSeg{{0, 30}, {40, 30}, {40, 0}}},
      {{0, 0}, CubicSeg{{50, 50}, {-50, 50}, {0, 0}}},
      {{1, 2}, CubicSeg{{100, -3}, {-80, 7}, {20, 2}}},
      {{0, 0}, CubicSeg{{5, 0}, {5, 0}, {10, 0}}},  // degenerate second difference
      {EllipticArcSeg{{3, 4}, 20, 8, 0.6, 0.3, 2.1}.start(), EllipticArcSeg{{3, 4}, 20, 8, 0.6, 0.3, 2.1}},
      {EllipticArcSeg{{0, 0}, 5, 12, -1.1, 2, -4}.start(), EllipticArcSeg{{0, 0}, 5, 12, -1.1, 2, -4}},
      {EllipticArcSeg{{0, 0}, 5, 12, 0.4, -7, 30}.start(), EllipticArcSeg{{0, 0}, 5, 12, 0.4, -7, 30}},
      {EllipticArcSeg{{0, 0}, 7, 7, 0, 0.1, 0.2}.start(), EllipticArcSeg{{0, 0}, 7, 7, 0, 0.1, 0.2}},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const Rect box = VectorPath(r.start, {r.seg}).bounds();
    const std::vector<Point> truth = std::holds_alternative<CubicSeg>(r.seg)
                                         ? sampleCubic(r.start, std::get<CubicSeg>(r.seg), 20000)
                                         : sampleArc(std::get<EllipticArcSeg>(r.seg), 20000);
    const Rect sampled = Rect::around(truth);
    // The samples never leave the box, and the box is no larger than sampling resolution.
    EXPECT_NEAR(box.left, sampled.left, 1e-4) << "row " << i;
    EXPECT_NEAR(box.top, sampled.top, 1e-4) << "row " << i;
    EXPECT_NEAR(box.right, sampled.right, 1e-4) << "row " << i;
    EXPECT_NEAR(box.bottom, sampled.bottom, 1e-4) << "row " << i;
    // Horizontally the box must contain every sample, up to rounding.
    EXPECT_LE(box.left, sampled.left + 1e-9);
    EXPECT_GE(box.right, sampled.right - 1e-9);
  }
}

TEST_F(VectorPathTest, TranslatedMovesEveryPointAndKeepsEquality) {
  const VectorPath path(
      {1, 1},
      {LineSeg{{5, 1}}, CubicSeg{{6, 3}, {7, 3}, {8, 1}}, EllipticArcSeg{{9, 1}, 1, 2, 0.3, kPi, -kPi}},
      true);
  // Translation must move the start, the cubic controls and end, the arc centre and the line ends,
  // and keep the closed flag.
  const VectorPath moved = path.translated({10, -5});
  EXPECT_EQ(moved.start(), (Point{11, -4}));
  EXPECT_TRUE(moved.closed());
  EXPECT_EQ(std::get<CubicSeg>(moved.segs()[1]), (CubicSeg{{16, -2}, {17, -2}, {18, -4}}));
  EXPECT_EQ(std::get<EllipticArcSeg>(moved.segs()[2]).center, (Point{19, -4}));
  const Polyline a = path.flatten(1, 0.01);
  const Polyline b = moved.flatten(1, 0.01);
  ASSERT_EQ(a.points.size(), b.points.size());
  for (size_t i = 0; i < a.points.size(); ++i) {
    // The flattened points must shift by exactly the offset, so translation does not change how
    // curves are subdivided.
    EXPECT_NEAR(b.points[i].x, a.points[i].x + 10, 1e-9);
    EXPECT_NEAR(b.points[i].y, a.points[i].y - 5, 1e-9);
  }
  // Rebuilding from the same start and segments gives an equal path. Changing only the closed flag
  // makes the paths unequal.
  EXPECT_EQ(path, VectorPath(path.start(), {path.segs().begin(), path.segs().end()}, true));
  EXPECT_NE(path, VectorPath(path.start(), {path.segs().begin(), path.segs().end()}, false));
  EXPECT_NE(path, moved);
}

}  // namespace
}  // namespace orbel
