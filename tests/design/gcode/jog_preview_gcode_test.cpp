/*
 * Checks JogPreviewGcode::build against whole expected programs. Each program switches the laser
 * on at power 10, jogs the head round the rectangle with relative G91 moves at feed 6000, then
 * switches the laser off.
 */
#include "design/gcode/jog_preview_gcode.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbel {
namespace {

TEST(JogPreviewGcodeTest, TracesTheRectangleInTheChosenDirection) {
  struct Row {
    const char* name;
    Rect rect;
    bool clockwise;
    std::optional<Point> at;
    int loops;
    QStringList lines;
  };
  // Clockwise starts up the Y side and counter-clockwise starts along X. A head away from the
  // corner, or at an unknown position, first jogs there with absolute G90, while a head only 0.004
  // off counts as already there. Zero-width sides drop their steps, and zero loops or a dot-sized
  // rectangle give no program at all.
  const std::vector<Row> rows = {
      {"clockwise from the corner",
       {5, 5, 25, 15},
       true,
       Point{5, 5},
       1,
       {"M3 S10", "$J=G91 Y10 F6000", "$J=G91 X20 F6000", "$J=G91 Y-10 F6000", "$J=G91 X-20 F6000", "M4 S0"}},
      {"counter-clockwise, head elsewhere",
       {5.5, 2, 7.5, 3},
       false,
       Point{0, 0},
       1,
       {"M3 S10", "$J=G90 X5.5 Y2 F6000", "$J=G91 X2 F6000", "$J=G91 Y1 F6000", "$J=G91 X-2 F6000",
        "$J=G91 Y-1 F6000", "M4 S0"}},
      {"an unknown position always jogs to the corner first",
       {1, 1, 2, 2},
       true,
       std::nullopt,
       1,
       {"M3 S10", "$J=G90 X1 Y1 F6000", "$J=G91 Y1 F6000", "$J=G91 X1 F6000", "$J=G91 Y-1 F6000",
        "$J=G91 X-1 F6000", "M4 S0"}},
      {"a vertical line traces only its two vertical steps per loop",
       {3, 0, 3, 4},
       true,
       Point{3.004, 0.004},
       2,
       {"M3 S10", "$J=G91 Y4 F6000", "$J=G91 Y-4 F6000", "$J=G91 Y4 F6000", "$J=G91 Y-4 F6000", "M4 S0"}},
      {"no loops", {5, 5, 25, 15}, true, Point{5, 5}, 0, {}},
      {"a point", {5, 5, 5.004, 5.005}, true, Point{5, 5}, 3, {}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(JogPreviewGcode::build(r.rect, r.clockwise, r.at, r.loops, 10, 6000), r.lines) << r.name;
  }
}

}  // namespace
}  // namespace orbel
