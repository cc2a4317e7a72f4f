/*
 * Checks CropSpace for a 100 × 50 picture. It maps rectangles from source pixels to display
 * coordinates after quarter turns and an optional mirror, and back again. It also checks the
 * display size and clampToDisplay, which keeps a crop inside the picture at a minimum size.
 */
#include "design/image/crop_space.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbel {

// Readable rectangles in failure messages (found by argument lookup, so in the type's namespace).
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

TEST(CropSpace, DisplaySizeSwapsOnOddTurns) {
  struct Row {
    int turns;
    int w;
    int h;
  };
  for (const Row& r :
       std::vector<Row>{{0, 100, 50}, {1, 50, 100}, {2, 100, 50}, {5, 50, 100}, {-1, 50, 100}}) {
    const CropSpace space(100, 50, r.turns, false);
    EXPECT_EQ(space.displayW(), r.w) << r.turns;
    EXPECT_EQ(space.displayH(), r.h) << r.turns;
    EXPECT_EQ(space.fullDisplay(), (Rect{0, 0, double(r.w), double(r.h)}));
  }
}

TEST(CropSpace, ToDisplayTurnsThenMirrors) {
  const Rect source{10, 5, 30, 15};
  struct Row {
    int turns;
    bool mirror;
    Rect display;
  };
  // Trace for turns 1, with source height 50: (10, 5, 30, 15) becomes (50 − 15, 10, 50 − 5, 30) =
  // (35, 10, 45, 30). Mirroring then reflects within the turned width 50: (50 − 45, 10, 50 − 35,
  // 30) = (5, 10, 15, 30). Without a turn, the mirror uses width 100 and gives 70..90.
  const std::vector<Row> rows = {
      {0, false, {10, 5, 30, 15}},  {0, true, {70, 5, 90, 15}},
      {1, false, {35, 10, 45, 30}},  // (H − bottom, left, H − top, right) with H = 50
      {1, true, {5, 10, 15, 30}},    // mirrored in the turned width 50
      {2, false, {70, 35, 90, 45}}, {3, false, {5, 70, 15, 90}},
      {-1, false, {5, 70, 15, 90}}, {5, true, {5, 10, 15, 30}},
  };
  for (const Row& r : rows) {
    const CropSpace space(100, 50, r.turns, r.mirror);
    EXPECT_EQ(space.toDisplay(source), r.display) << "turns " << r.turns << " mirror " << r.mirror;
    // Each row also checks the inverse mapping back to the same source rectangle.
    EXPECT_EQ(space.toSource(r.display), source) << "turns " << r.turns << " mirror " << r.mirror;
  }
}

TEST(CropSpace, RoundTripsEveryOrientation) {
  const std::vector<Rect> rects = {{0, 0, 100, 50}, {0.5, 1.25, 7, 49}, {99, 0, 100, 1}};
  // Turns from −4 to 8 cover every orientation several times. Equality is exact, so both
  // directions must compose to the identity.
  for (int turns = -4; turns <= 8; ++turns)
    for (bool mirror : {false, true})
      for (const Rect& r : rects) {
        const CropSpace space(100, 50, turns, mirror);
        EXPECT_EQ(space.toSource(space.toDisplay(r)), r) << turns << " " << mirror;
        EXPECT_EQ(space.toDisplay(space.toSource(r)), r) << turns << " " << mirror;
      }
}

TEST(CropSpace, ClampKeepsAtLeastEightPixelsInsideThePicture) {
  struct Row {
    int w;
    int h;
    Rect in;
    Rect out;
  };
  const std::vector<Row> rows = {
      {100, 100, {10, 10, 13, 13}, {10, 10, 18, 18}},  {5, 5, {1, 1, 4, 4}, {0, 0, 5, 5}},
      {100, 100, {95, -3, 120, 20}, {75, 0, 100, 23}}, {100, 50, {-10, -10, 200, 200}, {0, 0, 100, 50}},
      {100, 50, {40, 40, 30, 30}, {40, 40, 48, 48}},  // inverted: the minimum size
  };
  for (const Row& r : rows) EXPECT_EQ(CropSpace(r.w, r.h, 0, false).clampToDisplay(r.in), r.out);
}

}  // namespace
}  // namespace orbel
