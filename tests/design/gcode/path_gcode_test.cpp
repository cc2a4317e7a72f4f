/*
 * Runs PathGcode::generate and checks the G-code it writes. Each non-empty path gets a comment
 * header, a laser-off travel to its placed start, laser on, feed, cutting moves and laser off.
 * Uniformly scaled circles and arcs come out as G2/G3 moves, while uneven scales, mirrors, cubics
 * and ellipses become straight G1 moves, and nearly coincident points merge.
 */
#include "design/gcode/path_gcode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace orbel {
namespace {

constexpr double kPi = std::numbers::pi;

// Closed path starting at (r, 0) on an arc centred on the origin; a positive sweep runs
// counter-clockwise and a negative one clockwise.
VectorPath circle(double r, double sweep = 2 * kPi) {
  return VectorPath({r, 0}, {EllipticArcSeg{{0, 0}, r, r, 0, 0, sweep}}, true);
}

GcodeLines commandsOnly(const GcodeLines& lines) {
  GcodeLines out;
  for (const std::string& l : lines)
    if (!l.starts_with(";")) out.push_back(l);
  return out;
}

TEST(PathGcodeTest, UniformlyScaledCirclesBecomeTwoHalfArcs) {
  struct Row {
    const char* name;
    VectorPath path;
    Point origin;
    double scale;
    GcodeLines lines;
  };
  const std::vector<Row> rows = {
      {"counter-clockwise circle",
       circle(5),
       {50, 50},
       1,
       {"M5", "G0 X55 Y50", "M4 S1000", "G1 F6000", "G3 X45 Y50 I-5 J0", "G3 X55 Y50 I5 J0", "M5"}},
      {"clockwise circle scaled by 2",
       circle(5, -2 * kPi),
       {50, 50},
       2,
       {"M5", "G0 X60 Y50", "M4 S1000", "G1 F6000", "G2 X40 Y50 I-10 J0", "G2 X60 Y50 I10 J0", "M5"}},
      {"a quarter arc whose start is away from the path start draws a line to it first",
       VectorPath({0, 0}, {EllipticArcSeg{{10, 0}, 2.5, 2.5, 0, kPi / 2, -kPi / 2}}),
       {0, 0},
       1,
       {"M5", "G0 X0 Y0", "M4 S1000", "G1 F6000", "G1 X10 Y2.5", "G2 X12.5 Y0 I0 J-2.5", "M5"}},
      {"a circle swept twice still burns once around",
       circle(5, 4 * kPi),
       {0, 0},
       1,
       {"M5", "G0 X5 Y0", "M4 S1000", "G1 F6000", "G3 X-5 Y0 I-5 J0", "G3 X5 Y0 I5 J0", "M5"}},
  };
  for (const Row& r : rows) {
    // After the paths come constant power off (hence M4), the placement origin, power 1000, feed
    // 6000, the X and Y scales and a 0.05 tolerance.
    const GcodeLines lines =
        PathGcode::generate(std::vector{r.path}, false, r.origin, 1000, 6000, r.scale, r.scale, 0.05);
    EXPECT_EQ(commandsOnly(lines), r.lines) << r.name;
  }
}

TEST(PathGcodeTest, UnevenScaleEllipsesAndCurvesAreFlattenedToStraightMoves) {
  const VectorPath cubic({0, 0}, {CubicSeg{{0, 10}, {10, 10}, {10, 0}}});
  const VectorPath ellipse({4, 0}, {EllipticArcSeg{{0, 0}, 4, 2, 0, 0, 2 * kPi}}, true);
  struct Row {
    const char* name;
    VectorPath path;
    double sx;
    double sy;
  };
  const std::vector<Row> rows = {
      {"circle scaled unevenly", circle(5), 1, 2},
      {"circle mirrored on one axis", circle(5), -1, 1},
      {"cubic", cubic, 1, 1},
      {"ellipse", ellipse, 1, 1},
  };
  for (const Row& r : rows) {
    const GcodeLines lines =
        PathGcode::generate(std::vector{r.path}, false, {50, 50}, 1000, 6000, r.sx, r.sy, 0.05);
    int moves = 0;
    for (const std::string& l : lines) {
      EXPECT_FALSE(l.starts_with("G2") || l.starts_with("G3")) << r.name << ": " << l;
      if (l.starts_with("G1 X")) ++moves;
    }
    EXPECT_GT(moves, 8) << r.name;
    // Every cutting move lies on the placed curve within the tolerance.
    if (r.path == cubic) continue;
    const double rx = r.path == ellipse ? 4 : 5, ry = r.path == ellipse ? 2 : 5;
    for (const std::string& l : lines) {
      if (!l.starts_with("G1 X")) continue;
      double x = 0, y = 0;
      ASSERT_EQ(std::sscanf(l.c_str(), "G1 X%lf Y%lf", &x, &y), 2) << l;
      // Dividing by the placed semi-axes, sign included, maps the ideal curve onto the unit
      // circle. Each point's distance from 1 then measures its error relative to the radius.
      const double u = (x - 50) / (rx * r.sx), v = (y - 50) / (ry * r.sy);
      EXPECT_NEAR(std::hypot(u, v), 1.0, 0.05 / 4) << r.name << ": " << l;
    }
  }
}

TEST(PathGcodeTest, PointsWithinTheMoveThresholdAreOneMove) {
  const VectorPath path(
      {0, 0}, {LineSeg{{1, 0}}, LineSeg{{1.0004, 0}}, LineSeg{{1.0003, 0.0003}}, LineSeg{{2, 0}}}, true);
  // Constant power gives M3 S250. (1.0004, 0) and (1.0003, 0.0003) lie within the move threshold
  // of (1, 0) and write no move, and the closed path ends back at its start. The header still
  // counts all four segments.
  const GcodeLines lines = PathGcode::generate(std::vector{path}, true, {0, 0}, 250, 1200, 1, 1, 0.05);
  const GcodeLines expected = {"; --- 路径 1/1 (4 段, 闭合) ---",
                               "M5",
                               "G0 X0 Y0",
                               "M3 S250",
                               "G1 F1200",
                               "G1 X1 Y0",
                               "G1 X2 Y0",
                               "G1 X0 Y0",
                               "M5"};
  EXPECT_EQ(lines, expected);
}

TEST(PathGcodeTest, EmptyPathsAreSkippedButNumbered) {
  const std::vector<VectorPath> paths = {VectorPath(), VectorPath({1, 1}, {LineSeg{{2, 1}}})};
  // The empty path writes nothing, not even a header, yet the other path is still numbered 2 of 2.
  // Origin (10, 0) shifts (1, 1) to X11, and entries 2 and 5 are the travel and the first cut.
  const GcodeLines lines = PathGcode::generate(paths, false, {10, 0}, 1000, 6000, 1, 1, 0.05);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "; --- 路径 2/2 (1 段) ---");
  EXPECT_EQ(lines.at(2), "G0 X11 Y1");
  EXPECT_EQ(lines.at(5), "G1 X12 Y1");
}

}  // namespace
}  // namespace orbel
