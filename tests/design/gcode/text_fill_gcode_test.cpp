#include "design/gcode/text_fill_gcode.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "design/font/text_to_paths.h"
#include "design/font/ttf_font.h"
#include "design/gcode/image_gcode_test_sim.h"
#include "design/gcode/text_fill_gcode_test_reference.h"

namespace orbel {
namespace {

using Lines = std::vector<std::string>;

Polyline square(double x0, double y0, double x1, double y1, bool closed = true) {
  return Polyline{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, closed};
}

Lines fill(const std::vector<Polyline>& contours, ScanDirection dir, double interval, double overscan,
           bool constantSpeed = false) {
  return TextFillGcode::generate(false, constantSpeed, contours, 1000, dir, 3000, overscan, interval);
}

TEST(TextFillGcodeTest, WorkedExampleLineForLine) {
  const Lines expected = {"M4",
                          "G1 F3000",
                          "G0 X10 Y5",
                          "G1 X0 Y5 S1000",
                          "G1 X-1 Y5 S0",
                          "G0 X0 Y0",
                          "G1 X10 Y0 S1000",
                          "G1 X11 Y0 S0",
                          "M5"};
  EXPECT_EQ(fill({square(0, 0, 10, 10)}, ScanDirection::topDown, 5, 1), expected);
  // The closed flag does not matter: every contour is filled as closed.
  EXPECT_EQ(fill({square(0, 0, 10, 10, false)}, ScanDirection::topDown, 5, 1), expected);
}

TEST(TextFillGcodeTest, SpansFollowTheEvenOddRule) {
  struct Row {
    const char* name;
    std::vector<Polyline> contours;
    ScanDirection dir;
    double interval;
    double overscan;
    bool constantSpeed;
    Lines expected;
  };
  const Polyline diamond{{{0, -5}, {5, 0}, {0, 5}, {-5, 0}}, true};
  const std::vector<Row> rows = {
      {"a hole stays unburnt",
       {square(0, 0, 10, 10), square(3, 3, 7, 7)},
       ScanDirection::topDown,
       2.5,
       0,
       false,
       {"M4", "G1 F3000", "G0 X10 Y7.5", "G1 X0 Y7.5 S1000", "G0 X0 Y5", "G1 X3 Y5 S1000", "G0 X7 Y5",
        "G1 X10 Y5 S1000", "G0 X10 Y2.5", "G1 X0 Y2.5 S1000", "G0 X0 Y0", "G1 X10 Y0 S1000", "M5"}},
      {"an overlap of two contours stays unburnt",
       {square(0, 0, 4, 4), square(2, 0, 6, 4)},
       ScanDirection::bottomUp,
       3,
       0,
       false,
       {"M4", "G1 F3000", "G0 X0 Y0", "G1 X2 Y0 S1000", "G0 X4 Y0", "G1 X6 Y0 S1000", "G0 X6 Y3",
        "G1 X4 Y3 S1000", "G0 X2 Y3", "G1 X0 Y3 S1000", "M5"}},
      {"a vertex on the line counts once; the lower tip is one point",
       {diamond},
       ScanDirection::topDown,
       5,
       0,
       false,
       {"M4", "G1 F3000", "G0 X5 Y0", "G1 X-5 Y0 S1000", "G0 X0 Y-5", "G1 X0 Y-5 S1000", "M5"}},
      {"vertical lines, constant speed, run-on along Y",
       {square(0, 0, 10, 10)},
       ScanDirection::leftRight,
       5,
       1,
       true,
       {"M4", "G1 F3000", "G1 X0 Y0 S0", "G1 X0 Y10 S1000", "G1 X0 Y11 S0", "G1 X5 Y10 S0", "G1 X5 Y0 S1000",
        "G1 X5 Y-1 S0", "M5"}},
      {"right to left starts at the right edge",
       {square(0, 0, 10, 10)},
       ScanDirection::rightLeft,
       5,
       0,
       false,
       {"M4", "G1 F3000", "G0 X5 Y10", "G1 X5 Y0 S1000", "G0 X0 Y0", "G1 X0 Y10 S1000", "M5"}},
      {"no edge, no program", {Polyline{{{1, 1}}, true}}, ScanDirection::topDown, 1, 0, false, {}},
      {"a non-positive interval would never end",
       {square(0, 0, 1, 1)},
       ScanDirection::topDown,
       0,
       0,
       false,
       {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(fill(row.contours, row.dir, row.interval, row.overscan, row.constantSpeed), row.expected)
        << row.name;
  }
}

// Coordinates no machine can reach must not hang the sweep nor upset the sorting.
TEST(TextFillGcodeTest, UnusablePositionsEndTheSweep) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const Lines withNan = fill({square(0, 0, 10, 10), Polyline{{{kNan, 1}, {2, kInf}, {3, 3}}, true}},
                             ScanDirection::topDown, 5, 1);
  EXPECT_EQ(withNan,
            fill({square(0, 0, 10, 10), Polyline{{{3, 3}, {3, 3}}, true}}, ScanDirection::topDown, 5, 1));

  // At 1e17 mm a step of 0.1 no longer moves the position: one line, then the end.
  const Lines far = fill({square(1e17, 1e17, 1e17 + 1024, 1e17 + 1024)}, ScanDirection::bottomUp, 0.1, 0);
  ASSERT_FALSE(far.empty());
  EXPECT_EQ(far.back(), "M5");
  EXPECT_LE(far.size(), 5u);
}

std::vector<Polyline> textOutlines(const QString& text, double size, Point at) {
  QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const TtfFont font(file.readAll());
  std::vector<Polyline> outlines;
  for (const Polyline& p : TextToPaths::convert(font, text, size, 0.02)) outlines.push_back(p.translated(at));
  return outlines;
}

// The edge table must change nothing: on real text, in every direction, at intervals whose
// positions drift by rounding, the text is the one the plain sweep over every edge gives.
TEST(TextFillGcodeTest, SameTextAsTheSweepOverEveryEdgeOnRealText) {
  const std::vector<Polyline> text =
      textOutlines(QStringLiteral("Ruva Orbel 08\n@&%ßgQ wave"), 6, {123.456, 78.9});
  ASSERT_GT(text.size(), 20u) << "DejaVu Sans is needed";
  struct Row {
    ScanDirection dir;
    double interval;
    double overscan;
    bool constantSpeed;
  };
  const std::vector<Row> rows = {{ScanDirection::topDown, 0.1, 0, false},
                                 {ScanDirection::bottomUp, 0.05, 0.7, true},
                                 {ScanDirection::leftRight, 0.07, 0.3, false},
                                 {ScanDirection::rightLeft, 0.13, 0, true}};
  for (const Row& row : rows) {
    const Lines fast = TextFillGcode::generate(true, row.constantSpeed, text, 777, row.dir, 4321.5,
                                               row.overscan, row.interval);
    const Lines plain =
        reference::naiveFill(true, row.constantSpeed, text, 777, row.dir, 4321.5, row.overscan, row.interval);
    ASSERT_GT(fast.size(), 100u);
    EXPECT_TRUE(fast == plain) << "direction " << static_cast<int>(row.dir) << ": " << fast.size()
                               << " lines vs " << plain.size();

    std::string joined;
    for (const std::string& line : fast) joined += line + '\n';
    std::string program;
    TextFillGcode::write(program, true, row.constantSpeed, text, 777, row.dir, 4321.5, row.overscan,
                         row.interval);
    EXPECT_TRUE(program == joined);
  }
}

// Overlapping contours whose edges cross each other reorder the crossings from line to line,
// and many edges reached on the same line arrive together: still the plain sweep's text.
TEST(TextFillGcodeTest, SameTextAsThePlainSweepForCrossingContours) {
  std::vector<Polyline> contours;
  for (int k = 0; k < 12; ++k) {
    // Stars drawn in one stroke cross themselves; spread so they overlap each other too.
    Polyline star;
    star.closed = true;
    const double cx = 20 + 7.3 * k, cy = 30 + 3.1 * (k % 4), r = 9 + k % 3;
    for (int j = 0; j < 7; ++j) {
      const double a = (j * 3 % 7) * 2 * M_PI / 7 + 0.1 * k;
      star.points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    contours.push_back(star);
  }
  // A comb: forty teeth whose tops all lie on one line.
  Polyline comb;
  comb.closed = true;
  for (int t = 0; t < 40; ++t) {
    comb.points.push_back({10.0 + t, 60});
    comb.points.push_back({10.5 + t, 60});
    comb.points.push_back({10.5 + t, 55});
    comb.points.push_back({11.0 + t, 55});
  }
  comb.points.push_back({50, 50});
  comb.points.push_back({10, 50});
  contours.push_back(comb);
  for (const ScanDirection dir : {ScanDirection::topDown, ScanDirection::bottomUp, ScanDirection::leftRight,
                                  ScanDirection::rightLeft}) {
    const Lines fast = TextFillGcode::generate(false, false, contours, 500, dir, 3000, 0.4, 0.09);
    const Lines plain = reference::naiveFill(false, false, contours, 500, dir, 3000, 0.4, 0.09);
    ASSERT_GT(fast.size(), 100u);
    EXPECT_TRUE(fast == plain) << "direction " << static_cast<int>(dir);
  }
}

// A 10 mm square with a 4 mm square hole, run on the simulator: the burn covers the ring at the
// hatch density, stays out of the hole, reaches the outline within half an interval, and every
// burnt stretch has the group's power.
TEST(TextFillGcodeTest, FilledRingBurnsOnTheSimulator) {
  constexpr double kInterval = 0.1;
  const std::vector<Polyline> ring = {square(20, 30, 30, 40), square(23, 33, 27, 37)};
  for (const ScanDirection dir : {ScanDirection::topDown, ScanDirection::leftRight}) {
    SCOPED_TRACE(static_cast<int>(dir));
    const test::SimRun run =
        test::runOnSimulator(TextFillGcode::generate(false, false, ring, 600, dir, 2400, 0.5, kInterval));
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.errors.isEmpty());
    EXPECT_TRUE(run.violations.isEmpty());
    double length = 0, minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const sim::BurnSegment& b : run.burns) {
      EXPECT_DOUBLE_EQ(b.power, 600);
      length += std::hypot(b.to.x - b.from.x, b.to.y - b.from.y);
      minX = std::min({minX, b.from.x, b.to.x});
      maxX = std::max({maxX, b.from.x, b.to.x});
      minY = std::min({minY, b.from.y, b.to.y});
      maxY = std::max({maxY, b.from.y, b.to.y});
      // Nothing inside the hole (its border may be touched).
      const double midX = (b.from.x + b.to.x) / 2, midY = (b.from.y + b.to.y) / 2;
      EXPECT_FALSE(midX > 23 + 1e-6 && midX < 27 - 1e-6 && midY > 33 + 1e-6 && midY < 37 - 1e-6)
          << b.from.x << "," << b.from.y << " to " << b.to.x << "," << b.to.y;
    }
    // Along the lines the burn ends on the outline; across them each line stands for a stripe
    // of one interval, and the stripes end within half an interval of the outline.
    const bool horizontal = dir == ScanDirection::topDown;
    const double alongTol = 1e-9, acrossTol = kInterval / 2 + 1e-9;
    EXPECT_NEAR(minX - (horizontal ? 0 : kInterval / 2), 20, horizontal ? alongTol : acrossTol);
    EXPECT_NEAR(maxX + (horizontal ? 0 : kInterval / 2), 30, horizontal ? alongTol : acrossTol);
    EXPECT_NEAR(minY - (horizontal ? kInterval / 2 : 0), 30, horizontal ? acrossTol : alongTol);
    EXPECT_NEAR(maxY + (horizontal ? kInterval / 2 : 0), 40, horizontal ? acrossTol : alongTol);
    // Area over interval, give or take one line's worth.
    EXPECT_NEAR(length * kInterval, 100 - 16, 10 * kInterval);
  }
}

}  // namespace
}  // namespace orbel
