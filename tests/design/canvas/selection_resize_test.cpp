/*
 * Tests SelectionResize, which is built from the selection bounds, a handle index, the elements
 * and a free-aspect flag. It gives the bounds for a pointer position (boundsFor) and the rescaled
 * elements (elementsFor). The opposite corner or side stays fixed while the dragged one follows
 * the pointer.
 */
#include "design/canvas/selection_resize.h"

#include <gtest/gtest.h>

#include "design/model/image_element.h"
#include "design/model/shape_element.h"

namespace orbel {
namespace {

ElementPtr rect(const QString& id, Point at, double w, double h) {
  return std::make_shared<const ShapeElement>(ElementCommon{id, 0, at}, ShapeType::rect, w, h, 0);
}

void expectRect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.left, want.left, 1e-9) << what;
  EXPECT_NEAR(got.top, want.top, 1e-9) << what;
  EXPECT_NEAR(got.right, want.right, 1e-9) << what;
  EXPECT_NEAR(got.bottom, want.bottom, 1e-9) << what;
}

TEST(SelectionResizeTest, HandlesMoveTheirEdgesCornersKeepAspectUnlessShift) {
  const Rect b{0, 0, 100, 40};
  struct Row {
    int handle;
    Point p;
    bool freeAspect;
    Rect expected;
  };
  // The bounds are 0..100 × 0..40. Handle 0 keeps (100, 40): pointer (50, 10) gives ratios 50/100
  // = 0.5 and 30/40 = 0.75, and the larger one applies to both sides, giving 75 × 30 starting at
  // (25, 10).
  const std::vector<Row> rows = {
      {4, {150, 50}, false, {0, 0, 150, 60}},   // width ratio 1.5 wins over 1.25
      {4, {120, 80}, false, {0, 0, 200, 80}},   // height ratio 2 wins
      {4, {150, 50}, true, {0, 0, 150, 50}},    // Shift: free
      {0, {50, 10}, false, {25, 10, 100, 40}},  // ratios 0.5 and 0.75: 0.75 for both
      {3, {130, 999}, false, {0, 0, 130, 40}},  // a side changes one scale only
      {5, {999, 10}, false, {0, 0, 100, 10}},
      {3, {-50, 0}, false, {0, 0, 0.5, 40}},  // dragged past the opposite edge: 0.5 mm
      {7, {300, 0}, false, {99.5, 0, 100, 40}},
  };
  for (const Row& r : rows) {
    const SelectionResize resize(b, r.handle, {}, r.freeAspect);
    expectRect(resize.boundsFor(r.p), r.expected, "handle " + std::to_string(r.handle));
  }
}

TEST(SelectionResizeTest, CornerDraggedInwardsPastTheOppositeCornerStopsAtHalfAMillimetre) {
  const SelectionResize resize({0, 0, 100, 100}, 4, {}, false);
  // Corner 4 keeps (0, 0) fixed, so dragging past it leaves a 0.5 mm square there.
  const Rect got = resize.boundsFor({-200, -300});
  EXPECT_NEAR(got.width(), 0.5, 1e-9);
  EXPECT_NEAR(got.height(), 0.5, 1e-9);
  EXPECT_EQ(got.left, 0);
  EXPECT_EQ(got.top, 0);
}

TEST(SelectionResizeTest, ElementsScaleAboutTheBoundsAndImagesThroughTheirOutputSize) {
  const ElementPtr a = rect("a", {10, 10}, 20, 20);  // bounds 0..20
  const auto image = ImageElement::imported("i", QImage(100, 50, QImage::Format_RGB32), "p.png");
  const ElementPtr img =
      image->copyWith(ElementChanges{.position = Point{30, 10}});  // 10 × 5 mm: 25..35, 7.5..12.5
  const Rect b{0, 0, 35, 20};
  // Handle 3 moves the right edge from 35 to 70 while the left edge at 0 stays fixed, a factor of
  // 2 in x only.
  const SelectionResize resize(b, 3, {a, img}, false);
  const auto out = resize.elementsFor({70, 0});  // width 35 → 70
  ASSERT_EQ(out.size(), 2U);
  expectRect(out[0]->bounds(), {0, 0, 40, 20}, "shape");
  EXPECT_DOUBLE_EQ(out[0]->scaleX(), 2);
  EXPECT_DOUBLE_EQ(out[0]->scaleY(), 1);
  // The image's 25..35 span becomes 50..70 through its output width, while its own scale stays at
  // 1.
  expectRect(out[1]->bounds(), {50, 7.5, 70, 12.5}, "image");
  EXPECT_DOUBLE_EQ(out[1]->scaleX(), 1);
  EXPECT_DOUBLE_EQ(out[1]->as<ImageElement>()->outputWidth(), 20);
}

}  // namespace
}  // namespace orbel
