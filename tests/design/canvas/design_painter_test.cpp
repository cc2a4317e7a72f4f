#include "design/canvas/design_painter.h"

#include <gtest/gtest.h>

#include <QImage>

#include "design/geometry/curve_tolerance.h"
#include "design/model/shape_element.h"

namespace orbel {
namespace {

ElementPtr square(const QString& id, int group, Point at, double side) {
  return std::make_shared<const ShapeElement>(ElementCommon{id, group, at}, ShapeType::rect, side, side, 0);
}

QImage render(const DesignPainter& painter, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::magenta);
  QPainter p(&image);
  painter.paint(p, size);
  return image;
}

TEST(DesignPainterTest, HitHandleFindsHandlesWithinEightPixels) {
  const Rect b{0, 0, 100, 50};  // at scale 2, pan (10, 200): x 10..210, y 200..100
  struct Row {
    QPointF screen;
    int handle;
  };
  const std::vector<Row> rows = {{{10, 200}, 0},   {{110, 200}, 1}, {{210, 205}, 2}, {{216, 150}, 3},
                                 {{210, 100}, 4},  {{110, 92}, 5},  {{10, 100}, 6},  {{4, 150}, 7},
                                 {{110, 150}, -1}, {{219, 150}, -1}};
  for (const Row& r : rows)
    EXPECT_EQ(DesignPainter::hitHandle(b, r.screen, {10, 200}, 2), r.handle) << r.screen.x();
  EXPECT_EQ(DesignPainter::hitHandle(Rect{}, {10, 200}, {10, 200}, 2), -1);
}

TEST(DesignPainterTest, CachedLayerScrolledByAPanDrawsWhatAFreshFrameDraws) {
  CurveTolerance::setMm(0.05);
  std::vector<ElementPtr> elements;
  for (int i = 0; i < 60; ++i)
    elements.push_back(square(QStringLiteral("s%1").arg(i), 0, {5.0 + i * 4, 5.0 + (i % 7) * 12}, 3));
  const DesignDocument doc({DesignGroup::newGroup(0, GroupType::vector)}, elements, {QStringLiteral("s3")});
  WorldPolylineCache cache;
  CanvasLayer layer;
  DesignPainter::Frame frame{.doc = doc, .pan = {20, 380}, .scale = 3, .workArea = {250, 120}};
  const QSize size(400, 400);
  render(DesignPainter(frame, cache, nullptr, &layer), size);
  // Pans within and beyond the layer's margin, in whole pixels.
  for (QPointF pan : {QPointF(60, 390), QPointF(-300, 200), QPointF(-310, 520), QPointF(40, 380)}) {
    frame.pan = pan;
    const QImage cached = render(DesignPainter(frame, cache, nullptr, &layer), size);
    WorldPolylineCache freshCache;
    const QImage fresh = render(DesignPainter(frame, freshCache, nullptr, nullptr), size);
    int differing = 0;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) differing += cached.pixel(x, y) != fresh.pixel(x, y);
    }
    // Anti-aliased edges at the strip seams may differ by a shade; nothing more.
    EXPECT_LT(differing, 40) << pan.x() << "," << pan.y();
  }
}

TEST(DesignPainterTest, FilledGroupLeavesOverlapsOpenAndOutputOffDrawsPale) {
  CurveTolerance::setMm(0.05);
  DesignGroup filled = DesignGroup::newGroup(0, GroupType::vector, true);
  filled.color = 0xFFFF0000;
  DesignGroup off = DesignGroup::newGroup(1, GroupType::vector, false);
  off.color = 0xFF0000FF;
  off.settings.output = false;
  // Two overlapping squares 20..60 and 40..80 (mm), and an outline square of the off group.
  const DesignDocument doc({filled, off}, {square("a", 0, {40, 40}, 40), square("b", 0, {60, 60}, 40),
                                           square("c", 1, {120, 40}, 40)});
  WorldPolylineCache cache;
  // At 4 px/mm, pixels off the multiples of 4 miss the millimetre grid.
  const DesignPainter painter({.doc = doc, .pan = {0, 800}, .scale = 4, .workArea = {200, 200}}, cache,
                              nullptr, nullptr);
  const QImage image = render(painter, {800, 800});
  const QColor onlyA = image.pixelColor(122, 678);  // world (30.5, 30.5)
  const QColor both = image.pixelColor(202, 598);   // world (50.5, 50.5)
  EXPECT_GT(onlyA.red(), onlyA.green() + 60);
  EXPECT_EQ(both, CanvasColors::light().workAreaFill);  // even-odd: the overlap is unfilled
  const QColor edge = image.pixelColor(400, 642);       // left edge of c at x = 100 mm
  EXPECT_LT(edge.blue() - edge.red(), 40);              // not its blue group colour: output off
}

}  // namespace
}  // namespace orbel
