/*
 * Checks VectorGcode::generate. Each non-empty polyline gets a header with its number and point
 * count, a laser-off travel to its first point, laser on with M3 or M4 at power 500, feed 3000,
 * and a G1 for each further point. Closed polylines also get a closing move, and M5 ends the
 * program.
 */
#include "design/gcode/vector_gcode.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbel {
namespace {

TEST(VectorGcodeTest, WritesEachPolylineAsTravelThenCuttingMoves) {
  struct Row {
    const char* name;
    std::vector<Polyline> polylines;
    bool constantPower;
    GcodeLines lines;
  };
  // A closed polyline whose last point repeats its first is counted and written without the
  // repeat, so its header says 4 points and it closes once.
  const std::vector<Row> rows = {
      {"a single point writes no cutting move",
       {{{{1, 2}}, false}},
       false,
       {"; --- 折线 1/1 (1 点) ---", "M5", "G0 X1 Y2", "M4 S500", "G1 F3000", "M5"}},
      {"a closed square with a repeated first point closes once",
       {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true}},
       true,
       {"; --- 折线 1/1 (4 点, 闭合) ---", "M5", "G0 X0 Y0", "M3 S500", "G1 F3000", "G1 X10 Y0", "G1 X10 Y10",
        "G1 X0 Y10", "G1 X0 Y0", "M5"}},
      {"an open polyline is never closed",
       {{{{0, 0}, {5, 5}, {1, 0}}, false}},
       false,
       {"; --- 折线 1/1 (3 点) ---", "M5", "G0 X0 Y0", "M4 S500", "G1 F3000", "G1 X5 Y5", "G1 X1 Y0", "M5"}},
      {"an empty polyline is skipped but still numbered",
       {{{}, false}, {{{0.5, 0.25}, {2, 0.25}}, false}},
       false,
       {"; --- 折线 2/2 (2 点) ---", "M5", "G0 X0.5 Y0.25", "M4 S500", "G1 F3000", "G1 X2 Y0.25", "M5"}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(VectorGcode::generate(r.polylines, r.constantPower, 500, 3000), r.lines) << r.name;
  }
}

}  // namespace
}  // namespace orbel
