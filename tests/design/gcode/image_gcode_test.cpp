/*
 * Tests ImageGcode, which turns a ProcessedImage of 0–255 levels into raster G-code lines, by
 * exact line comparisons and by streaming on the engraver simulator. grid builds an image from
 * rows of levels, and without filters out lines so expected lists can skip mode switches. As
 * called here, generate takes clustering, a second flag (true gives M3 instead of M4), constant
 * speed, the image, maximum S, feed, pitch, left x, top y, overscan and scan direction. write
 * appends the same lines to a string.
 */
#include "design/gcode/image_gcode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "design/gcode/image_gcode_test_sim.h"

namespace orbel {
namespace {

using Lines = std::vector<std::string>;

// Levels are stored row by row, with the width taken from the first row; an empty list gives a 0 ×
// 0 image.
ProcessedImage grid(const std::vector<std::vector<int>>& rows) {
  ProcessedImage image;
  image.height = static_cast<int>(rows.size());
  image.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  for (const auto& row : rows) {
    for (const int level : row) image.levels.push_back(static_cast<uint8_t>(level));
  }
  return image;
}

// Removes every line equal to any dropped entry and keeps the rest in order.
Lines without(const Lines& lines, const std::vector<std::string>& dropped) {
  Lines kept;
  for (const std::string& line : lines) {
    if (std::find(dropped.begin(), dropped.end(), line) == dropped.end()) kept.push_back(line);
  }
  return kept;
}

TEST(ImageGcodeTest, WorkedExampleLineForLine) {
  // Row 0 runs left to right from (10, 20), and row 1 back from the right edge 10 + 4 × 0.1 = 10.4
  // at y 20 − 0.1. Blank pixels at a line's start are travelled with G0, trailing ones are
  // dropped, and each line ends with 2 of S0 overscan. Level 128 gives round(128 / 255 × 1000) =
  // 502.
  const ProcessedImage image = grid({{0, 255, 255, 0}, {128, 128, 0, 0}});
  const Lines expected = {
      "; --- 图像栅格 4x2, 间隔=0.1 mm, 方向=ScanDirection.topDown ---",
      "M4",
      "G1 F3000",
      "G90",
      "G0 X10 Y20",
      "G91",
      "G0 X0.1",
      "G1 X0.2 S1000",
      "G1 X2 S0",
      "G90",
      "G0 X10.4 Y19.9",
      "G91",
      "G0 X-0.2",
      "G1 X-0.2 S502",
      "G1 X-2 S0",
      "G90",
      "M5",
  };
  EXPECT_EQ(
      ImageGcode::generate(false, false, false, image, 1000, 3000, 0.1, 10, 20, 2, ScanDirection::topDown),
      expected);

  // With clustering, a burning run of two pixels becomes one move with its S values joined by a
  // colon; every other line stays the same.
  Lines clustered = expected;
  clustered[7] = "G1 X0.2 S1000:1000";
  clustered[13] = "G1 X-0.2 S502:502";
  EXPECT_EQ(
      ImageGcode::generate(true, false, false, image, 1000, 3000, 0.1, 10, 20, 2, ScanDirection::topDown),
      clustered);
}

// One row scanned left to right at 0.1 mm from (0, 0): everything after the feed line but the
// closing "G90" and "M5".
TEST(ImageGcodeTest, LineBodies) {
  struct Row {
    const char* name;
    std::vector<int> levels;
    bool clustering;
    bool constantSpeed;
    double overscan;
    Lines expected;
  };
  // Levels map to S by rounding, e.g. 127 → round(127 / 255 × 1000) = 498. With constant speed,
  // travel uses G1 at S0 instead of G0. With clustering, pixels are packed into one move of up to
  // eight colon-joined values, flushed when eight are held. A run of three or more equal values is
  // written alone with one S, a run of two stays in the pack, a run across a flush is split, and a
  // single value ends up as a plain move.
  const std::vector<Row> rows = {
      {"blank line: no moves and no overscan", {0, 0, 0}, false, false, 2, {"G90", "G0 X0 Y0", "G91"}},
      {"zero gap inside is burnt at S0, not travelled",
       {255, 0, 0, 0, 255},
       false,
       false,
       0,
       {"G90", "G0 X0 Y0", "G91", "G1 X0.1 S1000", "G1 X0.3 S0", "G1 X0.1 S1000"}},
      {"levels map onto S with rounding",
       {1, 127, 254, 255},
       false,
       false,
       0,
       {"G90", "G0 X0 Y0", "G91", "G1 X0.1 S4", "G1 X0.1 S498", "G1 X0.1 S996", "G1 X0.1 S1000"}},
      {"leading blank is a travel, trailing blank is dropped, overscan runs on",
       {0, 0, 255, 255, 0},
       false,
       false,
       1.5,
       {"G90", "G0 X0 Y0", "G91", "G0 X0.2", "G1 X0.2 S1000", "G1 X1.5 S0"}},
      {"constant speed travels with G1 at S0",
       {0, 0, 255},
       false,
       true,
       0.5,
       {"G90", "G1 X0 Y0 S0", "G91", "G1 X0.2 S0", "G1 X0.1 S1000", "G1 X0.5 S0"}},
      {"clustering flushes every eight values; trailing blank pixel dropped",
       {255, 0, 255, 0, 255, 0, 255, 0, 255, 0},
       true,
       false,
       0,
       {"G90", "G0 X0 Y0", "G91", "G1 X0.8 S1000:0:1000:0:1000:0:1000:0", "G1 X0.1 S1000"}},
      {"clustering writes runs of three alone and packs runs of two",
       {255, 255, 255, 128, 128, 0, 0, 0, 64},
       true,
       false,
       0,
       {"G90", "G0 X0 Y0", "G91", "G1 X0.3 S1000", "G1 X0.2 S502:502", "G1 X0.3 S0", "G1 X0.1 S251"}},
      {"clustering splits a short run across a flush",
       {10, 20, 30, 40, 50, 60, 70, 80, 80, 90},
       true,
       false,
       0,
       {"G90", "G0 X0 Y0", "G91", "G1 X0.8 S39:78:118:157:196:235:275:314", "G1 X0.2 S314:353"}},
  };
  // Feed 6000 and origin (0, 0); the header, laser mode and feed lines and the closing two are cut
  // off before comparing.
  for (const Row& row : rows) {
    const Lines lines = ImageGcode::generate(row.clustering, false, row.constantSpeed, grid({row.levels}),
                                             1000, 6000, 0.1, 0, 0, row.overscan, ScanDirection::topDown);
    // Five lines are the least for which both slices below are valid.
    ASSERT_GE(lines.size(), 5u) << row.name;
    EXPECT_EQ(Lines(lines.begin() + 3, lines.end() - 2), row.expected) << row.name;
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"G90", "M5"})) << row.name;
  }
}

// Row 0 is [255, 0, 0] and row 1 [0, 0, 128] at 1 mm pixels, left edge 10, top edge 20. Every
// direction starts its lines where the Part of the picture they burn is, never mirrored.
TEST(ImageGcodeTest, ScanDirectionsVisitRowsAndColumnsInPlace) {
  struct Row {
    ScanDirection dir;
    Lines moves;
  };
  // Lines alternate direction, so bottomUp takes row 1 at y 19 from the left first, then row 0
  // from the right edge 13. Vertical scans run down from y 20 or up from the bottom edge 18. The
  // all-blank column 1 still gets its positioning move, X11 Y18, but no body.
  const std::vector<Row> rows = {
      {ScanDirection::topDown, {"G0 X10 Y20", "G1 X1 S1000", "G0 X13 Y19", "G1 X-1 S502"}},
      {ScanDirection::bottomUp,
       {"G0 X10 Y19", "G0 X2", "G1 X1 S502", "G0 X13 Y20", "G0 X-2", "G1 X-1 S1000"}},
      {ScanDirection::leftRight,
       {"G0 X10 Y20", "G1 Y-1 S1000", "G0 X11 Y18", "G0 X12 Y20", "G0 Y-1", "G1 Y-1 S502"}},
      {ScanDirection::rightLeft,
       {"G0 X12 Y20", "G0 Y-1", "G1 Y-1 S502", "G0 X11 Y18", "G0 X10 Y20", "G1 Y-1 S1000"}},
  };
  const ProcessedImage image = grid({{255, 0, 0}, {0, 0, 128}});
  for (const Row& row : rows) {
    // Overscan 0 keeps the moves to the pixels themselves; the second flag set to true gives M3.
    const Lines lines = ImageGcode::generate(false, true, false, image, 1000, 1200, 1.0, 10, 20, 0, row.dir);
    EXPECT_EQ(lines[1], "M3");
    // Dropping the G90/G91 switches leaves only positioning and body moves to compare.
    EXPECT_EQ(without(Lines(lines.begin() + 3, lines.end() - 2), {"G90", "G91"}), row.moves)
        << static_cast<int>(row.dir);
  }
}

TEST(ImageGcodeTest, HeaderNamesSizePitchAndDirection) {
  struct Row {
    double pitch;
    ScanDirection dir;
    const char* header;
  };
  // The pitch prints as the shortest text that reads back as the same double: 3 × 0.05 shows its
  // binary error, 2 × 0.1 prints as 0.2, 1.0 keeps one decimal and 1e-7 uses an exponent.
  const std::vector<Row> rows = {
      {0.1, ScanDirection::topDown, "; --- 图像栅格 2x3, 间隔=0.1 mm, 方向=ScanDirection.topDown ---"},
      {1.0, ScanDirection::bottomUp, "; --- 图像栅格 2x3, 间隔=1.0 mm, 方向=ScanDirection.bottomUp ---"},
      {3 * 0.05, ScanDirection::leftRight,
       "; --- 图像栅格 2x3, 间隔=0.15000000000000002 mm, 方向=ScanDirection.leftRight ---"},
      {2 * 0.1, ScanDirection::rightLeft,
       "; --- 图像栅格 2x3, 间隔=0.2 mm, 方向=ScanDirection.rightLeft ---"},
      {1e-7, ScanDirection::topDown, "; --- 图像栅格 2x3, 间隔=1e-7 mm, 方向=ScanDirection.topDown ---"},
  };
  // All levels are zero, so only the header line matters; two columns and three rows give the 2x3
  // in it.
  const ProcessedImage image = grid({{0, 0}, {0, 0}, {0, 0}});
  for (const Row& row : rows) {
    EXPECT_EQ(ImageGcode::generate(false, false, false, image, 1000, 6000, row.pitch, 0, 0, 0, row.dir)[0],
              row.header);
  }
}

// The program text is the list of lines, each ended by a line feed.
TEST(ImageGcodeTest, ProgramTextHoldsTheSameLines) {
  // (i × 37) % 5 × 60 scatters the levels 0, 60, 120, 180 and 240 over the 9 × 7 grid, so lines
  // hold both blanks and burns.
  ProcessedImage image = grid(std::vector<std::vector<int>>(7, std::vector<int>(9, 0)));
  for (std::size_t i = 0; i < image.levels.size(); ++i)
    image.levels[i] = static_cast<uint8_t>((i * 37) % 5 * 60);
  for (const bool clustering : {false, true}) {
    for (const ScanDirection dir : {ScanDirection::topDown, ScanDirection::rightLeft}) {
      std::string joined = "; before\n";
      for (const std::string& line :
           ImageGcode::generate(clustering, false, true, image, 800, 2500, 0.2, 3, 4, 1, dir)) {
        joined += line + '\n';
      }
      // Both strings start with the same prefix, so the comparison shows that write appends to
      // existing text.
      std::string program = "; before\n";
      ImageGcode::write(program, clustering, false, true, image, 800, 2500, 0.2, 3, 4, 1, dir);
      EXPECT_EQ(program, joined);
    }
  }
}

// Burnt power at a point of the burn map, or none when nothing burnt there.
std::optional<double> burntAt(const std::vector<sim::BurnSegment>& burns, double x, double y) {
  // The point must lie in the box around a segment, widened by kEps; for the horizontal and
  // vertical scan segments here that box is the segment itself. The first matching segment's power
  // is returned.
  constexpr double kEps = 1e-6;
  for (const sim::BurnSegment& b : burns) {
    const bool onX = std::min(b.from.x, b.to.x) - kEps <= x && x <= std::max(b.from.x, b.to.x) + kEps;
    const bool onY = std::min(b.from.y, b.to.y) - kEps <= y && y <= std::max(b.from.y, b.to.y) + kEps;
    if (onX && onY) return b.power;
  }
  return std::nullopt;
}

// A small gradient run on the simulator: every pixel with a level is burnt along its scan line
// at its own power, every blank pixel and every overscan stays unburnt, in all directions and
// both body forms.
TEST(ImageGcodeTest, GradientBurnsWhatThePictureShowsOnTheSimulator) {
  constexpr int kW = 6, kH = 4;
  constexpr double kPitch = 0.5, kX0 = 5, kYTop = 10;
  ProcessedImage image = grid(std::vector<std::vector<int>>(kH, std::vector<int>(kW, 0)));
  for (int r = 0; r < kH; ++r) {
    // (c × 51 + r × 20) % 256 gives most pixels their own level; row 0, column 0 comes out as 0.
    for (int c = 0; c < kW; ++c) image.levels[r * kW + c] = static_cast<uint8_t>((c * 51 + r * 20) % 256);
  }
  image.levels[2 * kW + 3] = 0;  // a hole inside a line
  struct Row {
    ScanDirection dir;
    bool clustering;
    bool constantPower;
  };
  // Each direction is paired with a different mix of clustering and the M3 flag, so four runs
  // cover both body forms and both flag values.
  const std::vector<Row> rows = {{ScanDirection::topDown, false, false},
                                 {ScanDirection::bottomUp, true, true},
                                 {ScanDirection::leftRight, true, false},
                                 {ScanDirection::rightLeft, false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.dir));
    const bool horizontal = row.dir == ScanDirection::topDown || row.dir == ScanDirection::bottomUp;
    // Maximum S 800, feed 1800, pitch 0.5, top-left corner (5, 10) and 1 of overscan.
    const test::SimRun run = test::runOnSimulator(ImageGcode::generate(
        row.clustering, row.constantPower, false, image, 800, 1800, kPitch, kX0, kYTop, 1.0, row.dir));
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.errors.isEmpty());
    EXPECT_TRUE(run.violations.isEmpty()) << run.violations.join(" | ").toStdString();
    // The extent starts inverted so the first segment sets it; with no burns it stays inverted and
    // the edge checks below still pass.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const sim::BurnSegment& b : run.burns) {
      minX = std::min({minX, b.from.x, b.to.x});
      maxX = std::max({maxX, b.from.x, b.to.x});
      minY = std::min({minY, b.from.y, b.to.y});
      maxY = std::max({maxY, b.from.y, b.to.y});
    }
    for (int r = 0; r < kH; ++r) {
      for (int c = 0; c < kW; ++c) {
        // Horizontal lines run along the pixels' top edges, vertical ones along their left edges.
        const double x = horizontal ? kX0 + (c + 0.5) * kPitch : kX0 + c * kPitch;
        // e.g. horizontal, row 2, column 3: x = 5 + 3.5 × 0.5 = 6.75 and y = 10 − 2 × 0.5 = 9, the
        // hole that must stay unburnt.
        const double y = horizontal ? kYTop - r * kPitch : kYTop - (r + 0.5) * kPitch;
        const int level = image.at(c, r);
        const std::optional<double> power = burntAt(run.burns, x, y);
        if (level == 0) {
          EXPECT_FALSE(power.has_value()) << r << "," << c;
        } else {
          ASSERT_TRUE(power.has_value()) << r << "," << c;
          // The simulator must record exactly the rounded S, e.g. level 51 → round(51 / 255 × 800)
          // = 160.
          EXPECT_DOUBLE_EQ(*power, std::round(level / 255.0 * 800)) << r << "," << c;
        }
      }
    }
    // Nothing burnt outside the picture: no overscan, no travel.
    EXPECT_GE(minX, kX0 - 1e-9);
    // The picture spans x 5 to 8 and y 8 to 10, so the 1 of overscan must not show in the burn map
    // at all.
    EXPECT_LE(maxX, kX0 + kW * kPitch + 1e-9);
    EXPECT_GE(minY, kYTop - kH * kPitch - 1e-9);
    EXPECT_LE(maxY, kYTop + 1e-9);
  }
}

}  // namespace
}  // namespace orbel
