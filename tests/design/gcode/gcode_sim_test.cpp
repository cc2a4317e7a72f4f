/*
 * Builds G-code from small design documents, streams it through the engraver simulator with
 * runOnEngraver, and checks both the burn map and the motion targets. runJob is the common path:
 * it builds for a 400 × 400 area at origin (0, 0), requires a finished run with no refusals or
 * protocol violations, and returns the run for the test's own checks. expectMovesInside holds
 * every target before the trailer to JobBounds' overscan rectangle. burning and powerNear probe
 * the burn map geometrically, by the distance from a point to each burning segment.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <numbers>

#include "design/gcode/gcode_builder.h"
#include "design/gcode/job_bounds.h"
#include "design/image/image_preview_builder.h"
#include "design/model/design_document.h"
#include "design/model/image_element.h"
#include "design/model/shape_element.h"
#include "gcode_sim_runner.h"

// What built programs do on the engraver simulator: the burn map must cover what the design
// shows (area, edges and power), and no move of the job may leave the rectangle JobBounds reports.
namespace orbel {
namespace {

// The same area goes to GcodeBuilder and to JobBounds::of, so the bounds check measures against
// the area the program was built for.
constexpr QSizeF kArea{400, 400};

// The group gets index 0; the third argument to newGroup is true only for image groups.
DesignGroup group(GroupType type, GroupSettings::Changes changes) {
  DesignGroup g = DesignGroup::newGroup(0, type, type == GroupType::image);
  return g.copyWith(g.settings.copyWith(changes));
}

// EXPECT rather than ASSERT lets a failed run still return, so the caller's burn checks can report
// too; each message shows the stuck line, the refusals or the violations.
test::GcodeSimRun runJob(const DesignDocument& doc) {
  const std::string program = GcodeBuilder({0, 0}, kArea).build(doc);
  test::GcodeSimRun run = test::runOnEngraver(program);
  EXPECT_TRUE(run.finished) << run.stuckAt;
  EXPECT_TRUE(run.refusals.isEmpty()) << run.refusals.join(' ').toStdString();
  EXPECT_TRUE(run.violations.isEmpty()) << run.violations.join('\n').toStdString();
  return run;
}

// Every move of the job (before the park move) stays inside the overscan rectangle.
void expectMovesInside(const test::GcodeSimRun& run, const JobBounds& bounds) {
  // An ASSERT here returns only from this helper, and the calling test goes on.
  ASSERT_TRUE(bounds.overscan.has_value());
  const Rect r = *bounds.overscan;
  // Targets may pass the rectangle by JobBounds' own tolerance, the same margin on every side.
  constexpr double eps = JobBounds::kToleranceMm;
  // Guards against a run with no job targets, which would pass the loop below without checking
  // anything.
  ASSERT_GT(run.endLine, 0u);
  // Only targets before endLine count, so the park move of the trailer may leave the rectangle.
  for (std::size_t i = 0; i < run.endLine; ++i) {
    const sim::SimPoint& p = run.targets[i];
    EXPECT_TRUE(p.x >= r.left - eps && p.x <= r.right + eps && p.y >= r.top - eps && p.y <= r.bottom + eps)
        << "move " << i << " to (" << p.x << ", " << p.y << ")";
  }
}

// Keeps only segments with positive power, so the checks below see just what burnt.
std::vector<sim::BurnSegment> burning(const test::GcodeSimRun& run) {
  std::vector<sim::BurnSegment> out;
  for (const sim::BurnSegment& b : run.burns)
    if (b.power > 0) out.push_back(b);
  return out;
}

// t projects the point onto the segment direction and is clamped to [0, 1], so points past an end
// measure to that end; a zero-length segment gives t = 0, the distance to its start. Example:
// segment (0,0)–(10,0) and point (12, 3): t = 120 / 100 = 1.2 clamps to 1, distance hypot(−2, −3)
// ≈ 3.61.
double distanceToSegment(double x, double y, const sim::BurnSegment& s) {
  const double dx = s.to.x - s.from.x, dy = s.to.y - s.from.y;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((x - s.from.x) * dx + (y - s.from.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(s.from.x + t * dx - x, s.from.y + t * dy - y);
}

// The burn at a point, if a burning segment passes within `reach`.
std::optional<double> powerNear(const std::vector<sim::BurnSegment>& burns, double x, double y,
                                double reach) {
  // The first segment in list order within reach decides the power where segments overlap.
  for (const sim::BurnSegment& b : burns)
    if (distanceToSegment(x, y, b) <= reach) return b.power;
  return std::nullopt;
}

TEST(GcodeSimTest, FilledSquareBurnsItsAreaAtFullPower) {
  constexpr double interval = 0.1;
  const DesignDocument doc(
      {group(GroupType::vector, {.power = 100, .fill = true, .scanInterval = interval, .overscan = 1})},
      {std::make_shared<ShapeElement>(ElementCommon{"sq", 0, {30, 30}, 1, 1}, ShapeType::rect, 10, 10, 0)});
  const test::GcodeSimRun run = runJob(doc);
  expectMovesInside(run, JobBounds::of(doc, kArea));

  const std::vector<sim::BurnSegment> burns = burning(run);
  ASSERT_FALSE(burns.empty());
  double area = 0;
  Rect extent = Rect::at({burns[0].from.x, burns[0].from.y});
  for (const sim::BurnSegment& b : burns) {
    EXPECT_EQ(b.from.y, b.to.y) << "hatch lines are horizontal";
    EXPECT_DOUBLE_EQ(b.power, 1000);
    // Each hatch line counts as a band one interval tall: about 100 lines of length 10 at 0.1 give
    // about 100.
    area += std::abs(b.to.x - b.from.x) * interval;
    extent = extent.including({b.from.x, b.from.y}).including({b.to.x, b.to.y});
  }
  EXPECT_NEAR(area, 100, 10 * interval);  // one hatch line at most
  // Each scan line burns a band of one interval: the bands reach the edges within half of one.
  EXPECT_NEAR(extent.left, 25, 1e-3);
  EXPECT_NEAR(extent.right, 35, 1e-3);
  // The tolerance of half an interval accepts a first line anywhere from y 25 to 25.1, e.g. 25.05
  // − 0.05 = 25.
  EXPECT_NEAR(extent.top - interval / 2, 25, interval / 2 + 1e-6);
  EXPECT_NEAR(extent.bottom + interval / 2, 35, interval / 2 + 1e-6);
  // A grid 0.7 apart starting 0.3 inside the square; within half an interval of a burning segment
  // holds only if no hatch line is missing.
  for (double y = 25.3; y < 35; y += 0.7) {
    for (double x = 25.3; x < 35; x += 0.7)
      EXPECT_TRUE(powerNear(burns, x, y, interval / 2)) << x << ", " << y;
  }
  // Midpoints 0.2 outside each edge must have no burn within 0.1, so nothing reaches more than 0.1
  // past the square.
  for (const auto& [x, y] :
       std::vector<std::pair<double, double>>{{24.8, 30}, {35.2, 30}, {30, 24.8}, {30, 35.2}}) {
    EXPECT_FALSE(powerNear(burns, x, y, 0.1)) << "burnt outside at " << x << ", " << y;
  }
}

// A circle of radius 10 at (50, 50) cut at power 50, expected as S500.
TEST(GcodeSimTest, CircleIsCutAsArcsOnItsRadius) {
  const DesignDocument doc(
      {group(GroupType::vector, {.power = 50})},
      {std::make_shared<ShapeElement>(ElementCommon{"c", 0, {50, 50}, 1, 1}, ShapeType::circle, 0, 0, 10)});
  const std::string program = GcodeBuilder({0, 0}, kArea).build(doc);
  // The program must emit the circle with at least one G3 arc command, not only straight moves.
  EXPECT_NE(program.find("\nG3 "), std::string::npos);
  const test::GcodeSimRun run = runJob(doc);
  expectMovesInside(run, JobBounds::of(doc, kArea));

  const std::vector<sim::BurnSegment> burns = burning(run);
  ASSERT_FALSE(burns.empty());
  for (const sim::BurnSegment& b : burns) {
    EXPECT_DOUBLE_EQ(b.power, 500);
    // Both ends of every burnt piece lie within 0.002 of the radius, so the arc pieces sit on the
    // circle.
    EXPECT_NEAR(std::hypot(b.from.x - 50, b.from.y - 50), 10, 0.002);
    EXPECT_NEAR(std::hypot(b.to.x - 50, b.to.y - 50), 10, 0.002);
  }
  // Every 3 degrees some burnt piece must pass within 0.02, so the arcs cover the whole
  // circumference.
  for (int degree = 0; degree < 360; degree += 3) {
    const double a = degree * std::numbers::pi / 180;
    EXPECT_TRUE(powerNear(burns, 50 + 10 * std::cos(a), 50 + 10 * std::sin(a), 0.02)) << degree << "°";
  }
}

TEST(GcodeSimTest, GradientImageBurnsEachPixelAtItsLevel) {
  // Columns from white to black, 24 × 4 pixels engraved at 0.1 mm per pixel.
  QImage picture(24, 4, QImage::Format_ARGB32);
  for (int x = 0; x < 24; ++x)
    for (int y = 0; y < 4; ++y) picture.setPixel(x, y, qRgb(255 - x * 11, 255 - x * 11, 255 - x * 11));
  // Grey falls by 11 per column, from 255 to 2. Centred at (20, 10) with size 2.4 × 0.4, the
  // picture spans x 18.8 to 21.2 and y 9.8 to 10.2, the origins used for sampling below.
  const auto image = std::make_shared<ImageElement>(ElementCommon{"img", 0, {20, 10}, 1, 1}, picture,
                                                    ImageAdjustments{}, 2.4, 0.4, "g.png");
  struct Row {
    const char* name;
    GroupSettings::Changes settings;
  };
  // Three streaming forms of the same picture; each must burn the same levels.
  const std::vector<Row> rows = {
      {"run-length lines with overscan", {.power = 80, .overscan = 0.5}},
      {"clustered lines at constant speed", {.power = 80, .constantSpeed = true, .clustering = true}},
      {"columns right to left", {.power = 80, .scanDir = ScanDirection::rightLeft, .overscan = 0.3}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const DesignDocument doc({group(GroupType::image, r.settings)}, {image});
    const test::GcodeSimRun run = runJob(doc);
    expectMovesInside(run, JobBounds::of(doc, kArea));

    const std::vector<sim::BurnSegment> burns = burning(run);
    // The expected levels come from the preview's processing at one level per picture pixel, not
    // from the raw grey values.
    const ProcessedImage levels = ImagePreviewBuilder::processAt(picture, ImageAdjustments{}, 24, 4);
    // Of the three rows, only rightLeft scans columns, so only it switches to vertical sampling.
    const bool vertical = r.settings.scanDir == ScanDirection::rightLeft;
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 24; ++col) {
        // Pixel centres along the scan line; lines themselves run at the pixel's leading edge.
        const double x = vertical ? 18.8 + col * 0.1 : 18.8 + (col + 0.5) * 0.1;
        // y counts down from the top edge 10.2, so row 0 is at the top; e.g. horizontal row 2
        // samples y = 10.0.
        const double y = vertical ? 10.2 - (row + 0.5) * 0.1 : 10.2 - row * 0.1;
        const int level = levels.at(col, row);
        // A reach of 1e-6 requires the sample to lie on a burnt segment, not merely near one.
        const std::optional<double> power = powerNear(burns, x, y, 1e-6);
        if (level == 0) {
          EXPECT_FALSE(power) << col << "," << row;
        } else {
          ASSERT_TRUE(power) << col << "," << row;
          // Power 80 gives S up to 800; e.g. level 128 expects round(128 / 255 × 800) = 402.
          EXPECT_NEAR(*power, std::round(level / 255.0 * 800), 0.5) << col << "," << row;
        }
      }
    }
  }
}

}  // namespace
}  // namespace orbel
