/*
 * Tests of ImageTracer::trace and traceImageElement on pictures painted with QPainter. signedArea
 * sums the shoelace formula over a flattened outline and inkArea adds those areas across outlines,
 * so a hole wound against its outline is subtracted; the tests compare that area with the painted
 * disc's. The threshold, speckle removal, inversion and transparency rows check how many outlines
 * come back. The element test checks that a traced image lands over its picture in design
 * millimetres, turning with it.
 */
#include "design/trace/image_tracer.h"

#include "design/trace/image_trace.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace orbel {
namespace {

// Signed area of the flattened outline (counter-clockwise positive).
double signedArea(const VectorPath& path) {
  // The last point joins back to the first through the modulo below, so the flattened outline is
  // treated as closed whether or not it repeats its start.
  const std::vector<Point> p = path.flatten(1, 0.001).points;
  double twice = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % p.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2;
}

// The ink's area: outlines and holes alternate orientation, so the signed areas add up.
double inkArea(const std::vector<VectorPath>& paths) {
  double sum = 0;
  for (const VectorPath& p : paths) sum += signedArea(p);
  // The sign depends on which way the outer outline winds, so only the magnitude is compared.
  return std::abs(sum);
}

// RGB32 has no alpha, so the paper is opaque white.
QImage paper(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// No pen, so the ink is exactly the filled circle, with antialiased grey at its edge.
void disc(QImage& image, QPointF centre, double r, QColor color) {
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(centre, r, r);
}

TEST(ImageTracer, TracesAFilledCircleToItsArea) {
  struct Row {
    double radius;
    double smoothing;
    Point mmPerPixel;
  };
  // Radius, smoothing and the millimetres one pixel spans on each axis; unequal axes make the area
  // scale by their product.
  const std::vector<Row> rows = {
      {100, 1.0, {1, 1}},
      {100, 0.0, {1, 1}},
      {60, 1.0, {0.1, 0.1}},
      {100, 1.3334, {0.5, 0.25}},
  };
  for (const Row& r : rows) {
    QImage image = paper(300, 300);
    disc(image, {150, 150}, r.radius, Qt::black);
    TraceSettings settings;
    settings.smoothing = r.smoothing;
    const std::vector<VectorPath> paths = ImageTracer::trace(image, settings, r.mmPerPixel);
    const std::string at = "r=" + std::to_string(r.radius) + " smoothing=" + std::to_string(r.smoothing);
    ASSERT_EQ(paths.size(), 1u) << at;
    EXPECT_TRUE(paths[0].closed()) << at;
    // The painted area scaled into mm²: for radius 100 at 0.5 by 0.25 mm per pixel, π·10,000·0.125
    // ≈ 3927 mm², with 1% allowed.
    const double want = std::numbers::pi * r.radius * r.radius * r.mmPerPixel.x * r.mmPerPixel.y;
    EXPECT_NEAR(inkArea(paths), want, want * 0.01) << at;
    // Centred on the picture's centre.
    const Rect b = unionPathBounds(paths);
    // The disc is drawn at the picture's centre, so its traced bounds must centre on 0 within one
    // pixel's width in mm.
    EXPECT_NEAR(b.center().x, 0, 1 * r.mmPerPixel.x) << at;
    EXPECT_NEAR(b.center().y, 0, 1 * r.mmPerPixel.y) << at;
  }
}

TEST(ImageTracer, HolesAreOutlinesOfTheirOwn) {
  QImage image = paper(300, 300);
  disc(image, {150, 150}, 120, Qt::black);
  disc(image, {150, 150}, 60, Qt::white);
  // A ring gives an outer outline and a hole, and the net area is the ring's, π·(120² − 60²) =
  // π·10,800.
  const std::vector<VectorPath> paths = ImageTracer::trace(image, {}, {1, 1});
  ASSERT_EQ(paths.size(), 2u);
  const double want = std::numbers::pi * (120 * 120 - 60 * 60);
  EXPECT_NEAR(inkArea(paths), want, want * 0.01);
}

TEST(ImageTracer, FollowsThresholdSpeckleInversionAndTransparency) {
  QImage image(200, 100, QImage::Format_ARGB32);
  image.fill(Qt::white);
  // Grey 150 falls on either side of the two thresholds the rows use, 100 and 200.
  disc(image, {50, 50}, 30, QColor(150, 150, 150));  // mid grey
  image.setPixelColor(150, 50, Qt::black);           // one speckle
  image.setPixelColor(151, 50, Qt::black);
  QImage transparent(100, 100, QImage::Format_ARGB32);
  transparent.fill(Qt::transparent);
  struct Row {
    const char* name;
    const QImage& image;
    TraceSettings settings;
    size_t outlines;
  };
  // As the row names show, the first setting acts as the threshold, the third as speckle removal
  // and the last as inversion. The two-pixel speckle is kept with removal 0 and dropped with 2;
  // inverting makes the white paper one outline with the disc as its hole.
  const std::vector<Row> rows = {
      {"grey is ink below a high threshold", image, {200, 1.0, 2, false}, 1},
      {"grey is paper below a low threshold", image, {100, 1.0, 0, false}, 1},  // only the speckle
      {"speckle kept without removal", image, {200, 1.0, 0, false}, 2},
      {"speckle removed", image, {100, 1.0, 2, false}, 0},
      {"inverted: the paper is ink, the disc a hole", image, {200, 1.0, 2, true}, 2},
      {"transparent is paper", transparent, {200, 1.0, 0, false}, 0},
      {"settings out of range are limited", image, {-5, 99, -3, false}, 1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ImageTracer::trace(r.image, r.settings, {1, 1}).size(), r.outlines) << r.name;
  // A null image traces to nothing.
  EXPECT_TRUE(ImageTracer::trace(QImage(), {}, {1, 1}).empty());
}

TEST(ImageTracer, TracedElementLiesOverItsPicture) {
  // 200 × 100 px at 10 px/mm: 20 × 10 mm centred on the element's place; the disc's centre is
  // 5 mm right of the picture's centre, its radius 4 mm. A turned picture turns the trace.
  QImage image = paper(200, 100);
  // 200 by 100 px at 10 px/mm makes a 20 by 10 mm picture, and the disc at x 150 is 5 mm right of
  // its centre with radius 4 mm.
  disc(image, {150, 50}, 40, Qt::black);
  const auto picture =
      std::static_pointer_cast<const ImageElement>(ImageElement::imported(QStringLiteral("img"), image, {})
                                                       ->copyWith(ElementChanges{.position = Point{30, 40}}));
  struct Row {
    const char* name;
    std::shared_ptr<const ImageElement> image;
    Rect bounds;
  };
  // With the picture centred at (30,40) the disc centres at (35,40) and spans 31 to 39 by 36 to
  // 44. The quarter turn carries the 5 mm offset onto the −y direction, so the disc centres at
  // (30,35) and spans 26 to 34 by 31 to 39.
  const std::vector<Row> rows = {
      {"as imported", picture, {31, 36, 39, 44}},
      {"turned a quarter clockwise, output turned with it",
       picture->copyWith(ImageElementChanges{.outputWidth = 10, .outputHeight = 20, .rotate90 = 1}),
       {26, 31, 34, 39}},
  };
  for (const Row& r : rows) {
    const auto traced = traceImageElement(*r.image, {}, QStringLiteral("t"));
    ASSERT_TRUE(traced) << r.name;
    // The given id is carried onto the traced element.
    EXPECT_EQ(traced->id(), QStringLiteral("t"));
    const Rect b = traced->bounds();
    EXPECT_NEAR(b.left, r.bounds.left, 0.1) << r.name;
    EXPECT_NEAR(b.top, r.bounds.top, 0.1) << r.name;
    EXPECT_NEAR(b.right, r.bounds.right, 0.1) << r.name;
    EXPECT_NEAR(b.bottom, r.bounds.bottom, 0.1) << r.name;
  }
  // A picture with no ink traces to no element.
  EXPECT_FALSE(
      traceImageElement(*ImageElement::imported(QStringLiteral("blank"), paper(10, 10), {}), {}, {}));
}

}  // namespace
}  // namespace orbel
