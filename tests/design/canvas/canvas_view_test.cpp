/*
 * Exercises CanvasView, which maps world millimetres (y upwards) to screen pixels through a scale
 * in px/mm and a pan that is the screen position of the world origin. Each test builds a view with
 * viewOf and checks one operation against rows worked out by hand: conversion, fitting the work
 * area or the content, clamping the pan, zooming about the pointer, and the visibility check.
 */
#include "design/canvas/canvas_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbel {
namespace {

// Sets the fields directly, so a test starts from exactly this scale and pan with no fitting or
// clamping applied.
CanvasView viewOf(QSizeF viewport, Rect content, double scale = 8, QPointF pan = {}) {
  CanvasView v;
  v.viewport = viewport;
  v.content = content;
  v.scale = scale;
  v.pan = pan;
  return v;
}

TEST(CanvasViewTest, WorldAndScreenAreInverseWithYUpwards) {
  const CanvasView v = viewOf({800, 600}, {0, 0, 150, 150}, 4, {100, 500});
  // x = 100 + 4 × 10 = 140 and y = 500 − 4 × 20 = 420, because world y grows upwards while screen
  // y grows downwards.
  EXPECT_EQ(v.screenFromWorld({10, 20}), QPointF(140, 420));
  const Point back = v.worldFromScreen({140, 420});
  EXPECT_DOUBLE_EQ(back.x, 10);
  EXPECT_DOUBLE_EQ(back.y, 20);
  EXPECT_EQ(v.screenRect({0, 0, 10, 20}), QRectF(100, 420, 40, 80));
}

TEST(CanvasViewTest, FitWorkAreaCentresItAtEightyFivePercent) {
  struct Row {
    QSizeF viewport;
    double w, h;
    double scale;
  };
  // Expected scale is the smaller of the viewport/work-area ratios times 0.85, for example 800 /
  // 150 × 0.85 ≈ 4.53 in the second row.
  const std::vector<Row> rows = {
      {{1000, 800}, 400, 300, 2.125},  // height-limited? no: min(2.5, 2.666) × 0.85
      {{1000, 800}, 150, 150, 800.0 / 150 * 0.85},
      {{100000, 100000}, 1, 1, 60},    // fitting never zooms beyond 60 px/mm
      {{10, 10}, 10000, 10000, 0.05},  // nor below 0.05
  };
  for (const Row& r : rows) {
    CanvasView v = viewOf(r.viewport, {0, 0, r.w, r.h});
    v.fitWorkArea(r.w, r.h);
    EXPECT_NEAR(v.scale, r.scale, 1e-9) << r.w << "x" << r.h;
    // Centring is checked only for rows whose scale was not held at a limit.
    if (r.scale > 0.05 && r.scale < 60) {
      const QPointF c = v.screenFromWorld({r.w / 2, r.h / 2});
      EXPECT_NEAR(c.x(), r.viewport.width() / 2, 1e-6);
      EXPECT_NEAR(c.y(), r.viewport.height() / 2, 1e-6);
    }
  }
  CanvasView empty = viewOf({400, 300}, {0, 0, 150, 150}, 8);
  // A zero-width work area keeps the scale at 8 but still moves the pan to the viewport centre
  // (200, 150), which puts the world origin in the middle.
  empty.fitWorkArea(0, 100);
  EXPECT_EQ(empty.scale, 8);
  EXPECT_EQ(empty.pan, QPointF(200, 150));
}

TEST(CanvasViewTest, ClampKeepsFortyEightPixelsOfContentOnScreen) {
  // Content 100 × 100 mm at 2 px/mm is 200 px on screen in an 800 × 600 view.
  const CanvasView v = viewOf({800, 600}, {0, 0, 100, 100}, 2, {0, 0});
  struct Row {
    QPointF wanted, expected;
  };
  // Far left: pan.x = 48 − 200 = −152 puts the right edge at screen x 48. Far down: pan.y = 752
  // puts world y = 100 at 752 − 200 = 552, which is 48 px above the bottom at 600.
  const std::vector<Row> rows = {
      {{300, 300}, {300, 300}},         // inside: unchanged
      {{-5000, 300}, {48 - 200, 300}},  // far left: 48 px of the right edge remain
      {{5000, 300}, {800 - 48, 300}},   // far right
      {{300, -5000}, {300, 48}},        // far up: the bottom 48 px stay (content bottom is y = 0)
      {{300, 5000}, {300, 600 - 48 + 200}},
  };
  for (const Row& r : rows)
    EXPECT_EQ(v.clampPan(r.wanted), r.expected) << r.wanted.x() << "," << r.wanted.y();

  // Small content: all of it stays (margin = its size).
  const CanvasView small = viewOf({800, 600}, {0, 0, 10, 10}, 2);
  // 10 mm at 2 px/mm is 20 px, which is under 48, so the margin shrinks to 20 and pan.x stops at
  // 0, keeping x 0..20 on screen.
  EXPECT_EQ(small.clampPan({-1000, 300}).x(), 0);
  // Degenerate inputs leave the pan alone.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A zero-size viewport or zero-width content leaves any wanted pan untouched, and a NaN
  // component passes through as NaN.
  EXPECT_EQ(viewOf({0, 0}, {0, 0, 10, 10}).clampPan({-1e6, 1e6}), QPointF(-1e6, 1e6));
  EXPECT_EQ(viewOf({800, 600}, {0, 0, 0, 10}).clampPan({-1e6, 1e6}), QPointF(-1e6, 1e6));
  EXPECT_TRUE(std::isnan(v.clampPan({nan, 0}).x()));
}

TEST(CanvasViewTest, ZoomKeepsThePointUnderThePointerAndStopsAtTheLimits) {
  struct Row {
    double from, factor, to;
  };
  // 180 × 1.15 = 207 is capped at 200, and 0.055 / 1.15 ≈ 0.048 is raised to 0.05, so zooming
  // reaches 200 px/mm even though fitting stops at 60.
  const std::vector<Row> rows = {
      {8, 1.15, 9.2},
      {180, 1.15, 200},  // the wheel from 180 ends at 200
      {0.055, 1 / 1.15, 0.05},  // stops at the lower limit
      {8, 1 / 1.15, 8 / 1.15},
  };
  for (const Row& r : rows) {
    CanvasView v = viewOf({1000, 1000}, {0, 0, 150, 150}, r.from, {400, 600});
    const QPointF pointer(450, 520);
    // The world point under the pointer is taken before the zoom and must map back to the same
    // pixel afterwards.
    const Point before = v.worldFromScreen(pointer);
    v.zoomAt(pointer, r.factor);
    EXPECT_NEAR(v.scale, r.to, 1e-9);
    if (r.to == CanvasView::kMinScale) continue;  // 7.5 px of content: the clamp decides the pan
    const QPointF after = v.screenFromWorld(before);
    EXPECT_NEAR(after.x(), pointer.x(), 1e-6) << r.from;
    EXPECT_NEAR(after.y(), pointer.y(), 1e-6) << r.from;
  }
}

TEST(CanvasViewTest, ContentVisibilityAllowsOnePixelSlack) {
  struct Row {
    QPointF pan;
    bool visible;
  };
  // 100 mm at 1 px/mm in a 200 × 200 view.
  const std::vector<Row> rows = {
      {{50, 150}, true}, {{-1, 100}, true}, {{-2, 100}, false}, {{101, 201}, true}, {{102, 100}, false}};
  // Pan (−1, 100) spans x −1..99 and passes because of the one-pixel slack, while (−2, 100) fails.
  // Pan (101, 201) puts world y = 0 at screen y 201, one pixel past 200, and still passes.
  for (const Row& r : rows) {
    EXPECT_EQ(viewOf({200, 200}, {0, 0, 100, 100}, 1, r.pan).contentFullyVisible(), r.visible)
        << r.pan.x() << "," << r.pan.y();
  }
  EXPECT_FALSE(viewOf({0, 0}, {0, 0, 100, 100}, 1).contentFullyVisible());
}

TEST(CanvasViewTest, FitContentCentresAtNinetyPercent) {
  CanvasView v = viewOf({1000, 500}, {-50, 0, 150, 100}, 8);
  v.fitContent();
  // Content of 200 × 100 mm in 1000 × 500 px gives ratios of 5 and 5, and 5 × 0.9 = 4.5. Its
  // centre (50, 50) goes to the viewport centre.
  EXPECT_NEAR(v.scale, 4.5, 1e-9);
  const QPointF c = v.screenFromWorld({50, 50});
  EXPECT_NEAR(c.x(), 500, 1e-6);
  EXPECT_NEAR(c.y(), 250, 1e-6);
  CanvasView flat = viewOf({1000, 500}, {0, 0, 100, 0}, 8, {3, 4});
  // Zero-height content leaves both scale and pan unchanged, unlike fitWorkArea's zero-size case,
  // which still recentres.
  flat.fitContent();
  EXPECT_EQ(flat.scale, 8);
  EXPECT_EQ(flat.pan, QPointF(3, 4));
}

}  // namespace
}  // namespace orbel
