#include "design/geometry/curve_tolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace orbel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = std::numbers::pi;

class CurveToleranceTest : public ::testing::Test {
 protected:
  void TearDown() override { CurveTolerance::setMm(CurveTolerance::kDefaultMm); }
};

TEST_F(CurveToleranceTest, SettingClampsAndIgnoresNonFiniteValues) {
  EXPECT_DOUBLE_EQ(CurveTolerance::mm(), 0.05);
  struct Row {
    double set;
    double stored;
  };
  const std::vector<Row> rows = {{1.0, 0.5},  {0.001, 0.005}, {0.2, 0.2},
                                 {kNaN, 0.2}, {kInf, 0.2},    {-3, 0.005}};
  for (const Row& r : rows) {
    CurveTolerance::setMm(r.set);
    EXPECT_DOUBLE_EQ(CurveTolerance::mm(), r.stored) << "after setting " << r.set;
  }
}

TEST_F(CurveToleranceTest, BezierStepsGrowWithTheSquareRootAndStayBounded) {
  struct Row {
    double deviation;
    double tolerance;
    int steps;
  };
  const std::vector<Row> rows = {
      {0.01, 0.05, 1},    // within tolerance: one chord
      {0.05, 0.05, 1},    // exactly at it
      {40, 1, 7},         // ceil(sqrt(40)) = 7
      {1e9, 0.001, 512},  // capped
      {kNaN, 0.05, 512},  // nonsense gives the finest allowed, never a hang
      {1, 0, 512},        // non-positive tolerance
      {1, -1, 512},      {1, kInf, 512},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(CurveTolerance::bezierSteps(r.deviation, r.tolerance), r.steps)
        << r.deviation << " / " << r.tolerance;
  }
}

TEST_F(CurveToleranceTest, CubicDeviationIsZeroForAStraightCubicAndMeasuresTheBend) {
  EXPECT_DOUBLE_EQ(CurveTolerance::cubicDeviation({0, 0}, {1, 0}, {2, 0}, {3, 0}), 0.0);
  // p0 - 2c1 + c2 = (0, -20); c1 - 2c2 + p3 = (0, -20): 0.75 * 20.
  EXPECT_DOUBLE_EQ(CurveTolerance::cubicDeviation({0, 0}, {0, 10}, {10, 0}, {10, -10}),
                   0.75 * std::hypot(10, 20));
}

TEST_F(CurveToleranceTest, ArcAndCircleSegmentCounts) {
  struct Row {
    double radius;
    double sweep;
    double tolerance;
    int arc;
  };
  const std::vector<Row> rows = {
      {10, 2 * kPi, 0.05, 32},      // theta = 2 acos(0.995) ~ 0.2002
      {0.03, 2 * kPi, 0.05, 24},    // radius within tolerance: the minimum
      {10, kPi / 2, 0.05, 8},       // quarter: ceil(1.5708 / 0.2002)
      {0.01, kPi / 2, 0.05, 6},     // quarter minimum
      {1e6, kPi / 2, 0.005, 180},   // quarter maximum
      {1e6, 2 * kPi, 0.005, 720},   // full-turn maximum
      {1e6, 20 * kPi, 0.005, 720},  // many turns still capped
      {10, 0, 0.05, 1},             // no sweep
      {10, kNaN, 0.05, 1},
      {kInf, kPi, 0.05, 12},    // radius not finite: the minimum
      {10, -kPi / 2, 0.05, 8},  // sign of the sweep ignored
      {10, 2 * kPi, 5.0, 24},   // tolerance clamped to 0.5: theta ~0.633 -> 10, raised to 24
  };
  for (const Row& r : rows) {
    const int n = CurveTolerance::arcSegments(r.radius, r.sweep, r.tolerance);
    EXPECT_EQ(n, r.arc) << "r=" << r.radius << " sweep=" << r.sweep << " tol=" << r.tolerance;
  }
  // A non-positive tolerance means the global one.
  CurveTolerance::setMm(0.5);
  EXPECT_EQ(CurveTolerance::arcSegments(100, 2 * kPi, 0), CurveTolerance::arcSegments(100, 2 * kPi, 0.5));
  EXPECT_NE(CurveTolerance::arcSegments(100, 2 * kPi, 0), CurveTolerance::arcSegments(100, 2 * kPi, 0.05));
}

TEST_F(CurveToleranceTest, CircleSegmentsAreMultiplesOfFourBetween24And720) {
  for (double r : {0.001, 0.5, 3.0, 7.7, 10.0, 33.3, 100.0, 1e5}) {
    for (double tol : {0.005, 0.05, 0.13, 0.5}) {
      const int n = CurveTolerance::circleSegments(r, tol);
      EXPECT_EQ(n % 4, 0) << r << " " << tol;
      EXPECT_GE(n, 24);
      EXPECT_LE(n, 720);
      EXPECT_GE(n, CurveTolerance::arcSegments(r, 2 * kPi, tol));
      // The chord of each segment stays within the tolerance unless the cap was hit.
      const double sagitta = r * (1 - std::cos(kPi / n));
      if (n < 720) {
        EXPECT_LE(sagitta, tol + 1e-12) << r << " " << tol;
      }
    }
  }
}

}  // namespace
}  // namespace orbel
