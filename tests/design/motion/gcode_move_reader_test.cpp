/*
 * Tests GcodeMoveReader by running whole programs through it and comparing what it yields with
 * expected text. describe turns each move into a short string, and readAll drains a reader built
 * on the maker defaults into those strings and collects its refusal counts. The first test
 * compares these, row by row, with the moves and refusals a program should give. The second test
 * sets the arc tolerance, counts the feed pieces an arc is cut into, and checks that the pieces
 * chain together and end on the arc's target.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "design/motion/gcode_move_reader.h"

// The reader follows the controller's modal state and refuses what the controller refuses.
namespace orbel {
namespace {

std::string describe(const GcodeMove& m) {
  char buf[160];
  switch (m.kind) {
    case GcodeMove::Kind::rapid:
      std::snprintf(buf, sizeof buf, "G0 %.3f,%.3f,%.3f", m.to.x, m.to.y, m.to.z);
      break;
    case GcodeMove::Kind::feed:
      // The expected rows show the list printed as its values joined by colons, for example " list
      // 1:2:3".
      std::snprintf(buf, sizeof buf, "G1 %.3f,%.3f,%.3f F%g S%g%s%s", m.to.x, m.to.y, m.to.z, m.feedMmPerMin,
                    m.power, m.powerList.empty() ? "" : " list ", std::string(m.powerList).c_str());
      break;
    case GcodeMove::Kind::dwell:
      std::snprintf(buf, sizeof buf, "dwell %g", m.dwellSeconds);
      break;
    case GcodeMove::Kind::sync:
      std::snprintf(buf, sizeof buf, "sync");
      break;
  }
  return buf;
}

struct Read {
  std::vector<std::string> moves;
  int refused = 0;
  int firstRefused = 0;
};

Read readAll(const std::string& program) {
  GcodeMoveReader reader(program, MotionProfile::makerDefault());
  Read r;
  // One GcodeMove is reused for every call to next; each yielded move is turned into text before
  // the next call.
  GcodeMove m;
  while (reader.next(m)) r.moves.push_back(describe(m));
  r.refused = reader.refusedLines();
  r.firstRefused = reader.firstRefusedLine();
  return r;
}

TEST(GcodeMoveReader, FollowsTheModalStateAndRefusesWhatTheControllerRefuses) {
  struct Row {
    const char* program;
    std::vector<std::string> moves;
    int refused;
  };
  // Worked cases: G20 scales X1 to 25.400 mm and F10 to 254 mm/min. With G93, F6 means six moves
  // per minute, so 10 mm takes 1/6 min and becomes F60. G92 X0 at X10 shifts the origin, so G0 X5
  // lands at 15; G92.1 clears it. A power list sets S to its last value.
  const std::vector<Row> rows = {
      {"G0 X10 Y5\nG1 X20 F100", {"G0 10.000,5.000,0.000", "G1 20.000,5.000,0.000 F100 S0"}, 0},
      {"G91\nG0 X1\nX1 Y-2\nG90 X5",
       {"G0 1.000,0.000,0.000", "G0 2.000,-2.000,0.000", "G0 5.000,-2.000,0.000"},
       0},
      {"G20 G0 X1\nG21 G1 X2 F10", {"G0 25.400,0.000,0.000", "G1 2.000,0.000,0.000 F10 S0"}, 0},
      {"G20 G1 X1 F10", {"G1 25.400,0.000,0.000 F254 S0"}, 0},
      {"G0 X10\nG92 X0\nG0 X5\nG92.1\nG0 X1",
       {"G0 10.000,0.000,0.000", "G0 15.000,0.000,0.000", "G0 1.000,0.000,0.000"},
       0},
      {"G0 X10\nG92 X0\nG53 G0 X2", {"G0 10.000,0.000,0.000", "G0 2.000,0.000,0.000"}, 0},
      {"g0 x3 y4 (a comment X9) ; X8", {"G0 3.000,4.000,0.000"}, 0},
      {"G0 X 1 2 . 5", {"G0 12.500,0.000,0.000"}, 0},
      {"N10 G0 X1\n$H\n%\n\n; only a comment", {"G0 1.000,0.000,0.000"}, 0},
      {"G1 X10 F100 S1:2:3", {"G1 10.000,0.000,0.000 F100 S3 list 1:2:3"}, 0},
      {"M4 S100\nG4 P1.5\nM5", {"sync", "dwell 1.5", "sync"}, 0},
      {"M4 S100\nM4 S200\nG1 X1 F10 M3", {"sync", "sync", "G1 1.000,0.000,0.000 F10 S200"}, 0},
      {"M8\nM8\nM9", {"sync", "sync"}, 0},
      {"G91\nG1 X1 F10\nM2\nG0 X5", {"G1 1.000,0.000,0.000 F10 S0", "sync", "G0 5.000,0.000,0.000"}, 0},
      {"G0 X10\nG28 X5", {"G0 10.000,0.000,0.000", "G0 5.000,0.000,0.000", "G0 0.000,0.000,0.000"}, 0},
      {"G93 G1 X10 F6", {"G1 10.000,0.000,0.000 F60 S0"}, 0},
      // Refused lines leave no move and no state behind.
      {"G1 X5\nG0 X1", {"G0 1.000,0.000,0.000"}, 1},
      {"G0 X1 Q5\nG0 X1 X2\nM3 M5\nG0 G1 X1\nG4\nG4 P-1\nG1 X1 F-5", {}, 7},
      {"G0 X1 I1\nG0 X1 P1\nG2 X1 F10\nG1 X1 F10 G91\nG1 S1:2 X1 F10\nX3",
       {"G1 1.000,0.000,0.000 F10 S0", "G1 2.000,0.000,0.000 F10 S2 list 1:2", "G1 5.000,0.000,0.000 F10 S2"},
       3},
      {"G80\nX5\nG0 X1", {"G0 1.000,0.000,0.000"}, 1},
      {"G1 X99999999999 F10\nG0 X1e3\nG0 X-\nG0 X..1\nG0 X\xff", {}, 5},
      {"G17.5 X1\nM62\nG54.1\n@", {}, 4},
  };
  // SCOPED_TRACE puts the failing program in each failure message, since every row shares the same
  // two checks.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    const Read r = readAll(row.program);
    EXPECT_EQ(r.moves, row.moves);
    EXPECT_EQ(r.refused, row.refused);
  }
}

// Uses the same formula as the comment below. A full circle with r = 10 and t = 0.002 gives
// 2π·10/2/sqrt(0.002·19.998) ≈ 31.416/0.19999 = 157.08, so 157 pieces. A quarter circle gives 39,
// and the same quarter at t = 0.1 gives 7.854/1.411 ≈ 5.57, so 5.
TEST(GcodeMoveReader, CutsArcsByTheArcToleranceAndEndsOnTheTarget) {
  struct Row {
    const char* program;
    double tolerance;
    std::size_t pieces;
    double endX, endY;
  };
  // Pieces of a sweep s on radius r: floor(s·r / 2 / sqrt(t·(2r − t))), at least one.
  const std::vector<Row> rows = {
      {"G0 X10\nG2 X10 Y0 I-10 J0 F100", 0.002, 157, 10, 0},
      {"G0 X10\nG3 X0 Y10 I-10 J0 F100", 0.002, 39, 0, 10},
      {"G0 X10\nG3 X0 Y10 R10 F100", 0.002, 39, 0, 10},
      {"G0 X10\nG3 X0 Y10 I-10 J0 F100", 0.1, 5, 0, 10},
      {"G0 X1\nG2 X1.01 Y0 I0.005 F100", 0.002, 1, 1.01, 0},
      {"G18\nG0 X10\nG2 X0 Z10 I-10 K0 F100", 0.002, 39, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    MotionProfile profile = MotionProfile::makerDefault();
    // Only the tolerance differs from the maker defaults, so the piece counts depend on it alone.
    profile.arcToleranceMm = row.tolerance;
    GcodeMoveReader reader(row.program, profile);
    GcodeMove m;
    std::vector<GcodeMove> feeds;
    double worst = 0;
    while (reader.next(m)) {
      if (m.kind != GcodeMove::Kind::feed) continue;
      feeds.push_back(m);
    }
    // ASSERT ends the row early, so feeds.back() below is never reached when no feed came out.
    ASSERT_EQ(feeds.size(), row.pieces);
    EXPECT_EQ(reader.refusedLines(), 0);
    EXPECT_DOUBLE_EQ(feeds.back().to.x, row.endX);
    EXPECT_DOUBLE_EQ(feeds.back().to.y, row.endY);
    // Every piece starts where the one before ended and its ends lie on the circle.
    for (std::size_t i = 1; i < feeds.size(); ++i) {
      EXPECT_EQ(feeds[i].from, feeds[i - 1].to);
      // The radius is measured from the origin. Adding y and z works because each checked arc lies
      // in XY with z = 0, or in XZ with y = 0, and the first three rows centre on the origin.
      const double r = std::hypot(feeds[i].from.x, feeds[i].from.y + feeds[i].from.z);
      worst = std::max(worst, std::fabs(r - 10));
    }
    // Between exact corrections the pieces are stepped by a small-angle rotation, as the
    // controller does: close to the circle for fine tolerances, visibly off for coarse ones.
    if (row.endX + row.endY > 5 && row.tolerance <= 0.002) {
      EXPECT_LT(worst, 1e-4);
    }
  }
}

}  // namespace
}  // namespace orbel
