/*
 * Tests DrawSnap's two pure helpers: effectivePoint, which adjusts the free end of a line being
 * drawn, and drawnElement, which builds the element from the press and release points. Rows are
 * worked out from a fixed start point.
 */
#include "design/canvas/draw_snap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "design/model/dxf_element.h"
#include "design/model/shape_element.h"

namespace orbel {
namespace {

// Returns the offset of the given length at the given angle, counterclockwise from +x.
Point polar(double length, double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return {length * std::cos(a), length * std::sin(a)};
}

TEST(DrawSnapTest, LineSnapsToMultiplesOfFortyFiveDegreesOnlyWhenCloseAndLongEnough) {
  struct Row {
    double length, degrees;
    bool shift;
    double expectedDegrees;  // NaN: unchanged
  };
  const double keep = std::nan("");
  // 43° is 2° from 45° and snaps, 38° does not snap, and a 2 mm line keeps its angle; −176° snaps
  // to 180°. With Shift, 30° goes to 0° and 70° goes to 90°.
  const std::vector<Row> rows = {
      {50, 43, false, 45},    {50, 38, false, keep}, {2, 43, false, keep}, {50, 3, false, 0},
      {50, -176, false, 180}, {50, 93, false, 90},   {50, 30, true, 0},    {50, 70, true, 90},
  };
  const Point start{10, 20};
  for (const Row& r : rows) {
    const Point p = start + polar(r.length, r.degrees);
    const Point got = DrawSnap::effectivePoint(ShapeType::line, start, p, r.shift);
    if (std::isnan(r.expectedDegrees)) {
      EXPECT_EQ(got, p) << r.degrees;
      continue;
    }
    const Point d = got - start;
    double deg = std::atan2(d.y, d.x) * 180 / std::numbers::pi;
    // atan2 can report a snapped 180° as −180°.
    if (r.expectedDegrees == 180 && deg < 0) deg += 360;
    EXPECT_NEAR(deg, r.expectedDegrees, 1e-9) << r.degrees;
    // Snapping without Shift keeps the length; the Shift rows do not check it.
    if (!r.shift) {
      EXPECT_NEAR(d.length(), r.length, 1e-9);
    }
  }
  // Other tools never snap.
  EXPECT_EQ(DrawSnap::effectivePoint(ShapeType::rect, start, start + polar(50, 43), true),
            start + polar(50, 43));
}

TEST(DrawSnapTest, PressWithoutDragPlacesDefaultsAndADragSpansTheShape) {
  struct Row {
    ShapeType tool;
    Point end;
    Rect bounds;
  };
  const Point s{100, 50};
  // A click makes a 30 mm shape centred on the press, or a 30 mm line running to the right. A
  // circle's radius is the drag length, here √(3² + 4²) = 5 mm.
  const std::vector<Row> rows = {
      {ShapeType::rect, {100.5, 50}, {85, 35, 115, 65}},  // 0.5 mm still counts as a click
      {ShapeType::roundedRect, {100, 50}, {85, 35, 115, 65}},
      {ShapeType::circle, {100, 50}, {85, 35, 115, 65}},
      {ShapeType::line, {100, 50}, {100, 50, 130, 50}},
      {ShapeType::rect, {80, 90}, {80, 50, 100, 90}},
      {ShapeType::circle, {103, 54}, {95, 45, 105, 55}},
      {ShapeType::line, {120, 70}, {100, 50, 120, 70}},
  };
  for (const Row& r : rows) {
    const ElementPtr e = DrawSnap::drawnElement(r.tool, s, r.end, QStringLiteral("x"));
    ASSERT_TRUE(e);
    const Rect b = e->bounds();
    EXPECT_NEAR(b.left, r.bounds.left, 1e-6) << static_cast<int>(r.tool);
    EXPECT_NEAR(b.top, r.bounds.top, 1e-6);
    EXPECT_NEAR(b.right, r.bounds.right, 1e-6);
    EXPECT_NEAR(b.bottom, r.bounds.bottom, 1e-6);
    EXPECT_EQ(e->id(), QStringLiteral("x"));
    EXPECT_EQ(e->groupIndex(), 0);
    // Lines come back as dxf elements, and the other tools as shape elements.
    EXPECT_EQ(e->kind(), r.tool == ShapeType::line ? ElementKind::dxf : ElementKind::shape);
  }
}

}  // namespace
}  // namespace orbel
