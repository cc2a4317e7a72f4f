/*
 * Tests the design element model: shape outlines and bounds, world placement by scale and then
 * position, copyWith and equality across element kinds, DXF path bounds, image crop, turn and
 * output sizing, and text baking against a font file with logging. The shape and text tests set
 * the global curve tolerance to 0.05 mm first, because flattened point counts depend on it. The
 * text fixture points the application logger at a temporary directory, so each test reads back
 * only its own lines that carry the text prefix.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>

#include "core/logging/app_logger.h"
#include "design/font/font_service.h"
#include "design/geometry/curve_tolerance.h"
#include "design/geometry/point_printer.h"
#include "design/model/dxf_element.h"
#include "design/model/image_element.h"
#include "design/model/shape_element.h"
#include "design/model/text_element.h"
#include "support/test_support.h"

namespace orbel {
namespace {

// Font file on the test machine; the text build test asserts non-empty outlines, so it needs this
// file to be present.
const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// Builds an immutable shape, with default common fields unless the caller passes them.
std::shared_ptr<const ShapeElement> shape(ShapeType type, double w, double h, double r,
                                          ElementCommon c = {}) {
  return std::make_shared<const ShapeElement>(std::move(c), type, w, h, r);
}

// A white w × h picture; the tests below show 1000 × 500 pixels importing as 100 × 50 mm, that is
// 0.1 mm per pixel.
std::shared_ptr<const ImageElement> image(int w, int h) {
  QImage picture(w, h, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  return ImageElement::imported(QStringLiteral("img"), picture, QStringLiteral("/tmp/p.png"));
}

TEST(ShapeElementTest, OutlinesAndLocalBoundsFollowTheParameters) {
  struct Row {
    const char* name;
    ShapeType type;
    double w, h, r;
    Rect bounds;
    bool closed;
    std::size_t points;  // after flattening at scale 1, default tolerance
  };
  // The negative rect row shows that width is taken by its magnitude. The line row shows that
  // height is ignored and the line lies on y = 0, centred on the origin.
  const std::vector<Row> rows = {
      // 2π / (2·acos(1 − 0.05/10)) → 32 chords; the repeated start is dropped.
      {"circle", ShapeType::circle, 0, 0, 10, {-10, -10, 10, 10}, true, 32},
      {"rect", ShapeType::rect, 20, 10, 0, {-10, -5, 10, 5}, true, 4},
      {"negative rect", ShapeType::rect, -20, 10, 0, {-10, -5, 10, 5}, true, 4},
      {"line", ShapeType::line, 30, 7, 0, {-15, 0, 15, 0}, false, 2},
      // Zero width: no room for corners, a plain rectangle path.
      {"flat rounded rect", ShapeType::roundedRect, 0, 20, 0, {0, -10, 0, 10}, true, 4},
  };
  // Point counts depend on this global value, so it is set before any flattening.
  CurveTolerance::setMm(0.05);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto s = shape(r.type, r.w, r.h, r.r);
    EXPECT_EQ(s->localBounds(), r.bounds);
    const auto lines = s->localPolylines();
    // Every shape kind flattens to exactly one polyline.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].closed, r.closed);
    EXPECT_EQ(lines[0].points.size(), r.points);
  }
}

TEST(ShapeElementTest, RoundedCornerIsLimitedByTheShorterHalfSide) {
  // 3 mm wide: the 2 mm corner shrinks to 1.5 mm, so the left and right edges are pure arcs.
  const auto s = shape(ShapeType::roundedRect, 3, 20, 0);
  // With a 1.5 mm corner on a 1.5 mm half-width, the first arc's centre is (0, −8.5): x = 1.5 −
  // 1.5 and y = −10 + 1.5.
  const VectorPath path = s->localPath();
  ASSERT_EQ(path.segs().size(), 7u);
  const auto& first = std::get<EllipticArcSeg>(path.segs()[0]);
  EXPECT_EQ(first.radiusX, 1.5);
  EXPECT_EQ(first.center, (Point{0, -8.5}));
  EXPECT_EQ(path.start(), (Point{-1.5, -8.5}));
  EXPECT_TRUE(path.closed());
  // Bounds come from the arcs' extremes, so they are compared within 1e-12 rather than exactly.
  const Rect b = path.bounds();
  EXPECT_NEAR(b.left, -1.5, 1e-12);
  EXPECT_NEAR(b.right, 1.5, 1e-12);
  EXPECT_NEAR(b.top, -10, 1e-12);
  EXPECT_NEAR(b.bottom, 10, 1e-12);
  // Every corner of a regular one meets the straight edges where they end.
  const VectorPath big = shape(ShapeType::roundedRect, 20, 10, 0)->localPath();
  // Odd segments are lines and each is followed by an arc, so a line's end must equal the next
  // arc's start or the outline would have gaps.
  for (std::size_t i = 1; i < big.segs().size(); i += 2) {
    const Point lineEnd = std::get<LineSeg>(big.segs()[i]).to;
    EXPECT_EQ(lineEnd, std::get<EllipticArcSeg>(big.segs()[i + 1]).start());
  }
}

TEST(ShapeElementTest, CurvesGetFinerWhenTheElementIsScaledUp) {
  // Scales of 0.5 and −4 must still flatten finer than scale 1, so a negative factor is counted by
  // its size.
  CurveTolerance::setMm(0.05);
  const auto small = shape(ShapeType::circle, 0, 0, 10);
  const ElementPtr big = small->copyWith({.scaleX = 0.5, .scaleY = -4});
  EXPECT_GT(big->localPolylines()[0].points.size(), small->localPolylines()[0].points.size());
}

TEST(DesignElementTest, WorldGeometryScalesAboutTheOriginThenMoves) {
  // A 20 × 10 rect scaled 2 × 0.5 spans 40 × 5 around (100, 50), which gives 80..120 by
  // 47.5..52.5.
  const auto s = shape(ShapeType::rect, 20, 10, 0, {QStringLiteral("a"), 0, {100, 50}, 2, 0.5});
  EXPECT_EQ(s->bounds(), (Rect{80, 47.5, 120, 52.5}));
  const auto world = s->worldPolylines();
  ASSERT_EQ(world.size(), 1u);
  // The first point is the top-left corner and the third is the bottom-right corner, so the
  // corners run in order.
  EXPECT_EQ(world[0].points.front(), (Point{80, 47.5}));
  EXPECT_EQ(world[0].points[2], (Point{120, 52.5}));
  // A mirrored element still reports left/top as its smaller edges.
  const ElementPtr mirrored = s->copyWith({.scaleX = -2});
  EXPECT_EQ(mirrored->bounds(), (Rect{80, 47.5, 120, 52.5}));
  // An element without outline has the zero rectangle wherever it stands.
  const auto empty = std::make_shared<const DxfElement>(ElementCommon{QStringLiteral("d"), 0, {5, 5}},
                                                        std::vector<VectorPath>{});
  EXPECT_EQ(empty->bounds(), Rect{});
  EXPECT_TRUE(empty->worldPolylines().empty());
}

TEST(DesignElementTest, CopyWithKeepsTheKindAndEqualityComparesEveryField) {
  const auto base = shape(ShapeType::circle, 0, 0, 5, {QStringLiteral("a"), 1, {1, 2}, 1, 1});
  // Only the position is changed: the kind, group and radius must survive the copy.
  const ElementPtr moved = base->copyWith({.position = Point{3, 4}});
  ASSERT_NE(moved->as<ShapeElement>(), nullptr);
  EXPECT_EQ(moved->position(), (Point{3, 4}));
  EXPECT_EQ(moved->groupIndex(), 1);
  EXPECT_EQ(moved->as<ShapeElement>()->radius(), 5);
  EXPECT_FALSE(*moved == *base);
  EXPECT_TRUE(*base->copyWith({}) == *base);
  // Same common fields, other kind or other parameters: not equal.
  const auto rect = shape(ShapeType::rect, 10, 10, 0, base->common());
  EXPECT_FALSE(*rect == *base);
  const auto dxf = std::make_shared<const DxfElement>(base->common(), std::vector<VectorPath>{});
  EXPECT_FALSE(*dxf == *base);
  // as<T>() gives nullptr when the element is of another kind.
  EXPECT_EQ(base->as<DxfElement>(), nullptr);
}

TEST(DxfElementTest, FromPolylinesKeepsStraightPathsAndBoundsUniteThem) {
  // A closed three-point path, a single point, and a two-point open line.
  const auto d = DxfElement::fromPolylines(
      QStringLiteral("x"), {Polyline{{{0, 0}, {10, 0}, {10, 5}}, true}, Polyline{{{7, 7}}, false},
                            Polyline{{{-3, 1}, {-1, 2}}, false}});
  EXPECT_EQ(d->groupIndex(), 0);
  EXPECT_EQ(d->position(), Point{});
  EXPECT_EQ(d->paths().size(), 3u);
  // The single point has no segment: it has no outline and does not widen the bounds.
  EXPECT_EQ(d->localBounds(), (Rect{-3, 0, 10, 5}));
  const auto lines = d->localPolylines();
  // Only the two paths that have segments come out as polylines.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (Polyline{{{0, 0}, {10, 0}, {10, 5}}, true}));
  EXPECT_EQ(d->typeName(), QStringLiteral("矢量"));
  // Copies share the paths; equality still compares them by value.
  const ElementPtr copy = d->copyWith({.scaleX = 2});
  // Equal addresses prove that the copy shares the same paths object.
  EXPECT_EQ(&copy->as<DxfElement>()->paths(), &d->paths());
  // Scaling by 2 about the origin turns x −3..10 into −6..20 and leaves y untouched.
  EXPECT_EQ(copy->bounds(), (Rect{-6, 0, 20, 5}));
}

TEST(ImageElementTest, ImportedSizeWorkingSizeAndPreviewSize) {
  const auto img = image(1000, 500);
  EXPECT_EQ(img->outputWidth(), 100);
  EXPECT_EQ(img->outputHeight(), 50);
  EXPECT_EQ(img->bounds(), (Rect{-50, -25, 50, 25}));
  // An image has no outline polylines.
  EXPECT_TRUE(img->localPolylines().empty());
  // The preview's longer side is 400, with the aspect kept: 100 × 50 mm gives 400 × 200.
  EXPECT_EQ(img->previewSampleSize(), QSize(400, 200));

  struct Row {
    const char* name;
    int rotate90;
    std::optional<Rect> crop;
    QSize working;
  };
  // rotate90 acts modulo 4 (5 acts as 1, −1 as 3) and odd turns swap width and height. A crop is
  // in pixels and is cut back to the picture (950..1100 becomes 950..1000, 50 wide). An empty crop
  // or one outside the picture is ignored.
  const std::vector<Row> rows = {
      {"plain", 0, std::nullopt, {1000, 500}},
      {"quarter turn", 1, std::nullopt, {500, 1000}},
      {"five turns act as one", 5, std::nullopt, {500, 1000}},
      {"minus one acts as three", -1, std::nullopt, {500, 1000}},
      {"crop", 0, Rect{10, 20, 110, 70}, {100, 50}},
      {"crop turned", 3, Rect{10, 20, 110, 70}, {50, 100}},
      {"crop past the right edge is cut back", 0, Rect{950, 0, 1100, 100}, {50, 100}},
      {"crop of zero width is ignored", 0, Rect{10, 10, 10, 100}, {1000, 500}},
      {"crop outside the picture is ignored", 0, Rect{2000, 0, 2100, 100}, {1000, 500}},
      {"crop rounds to whole pixels", 0, Rect{0.4, 0.6, 10.6, 20.4}, {10, 20}},
      {"huge crop values", 0, Rect{-1e300, -1e300, 1e300, 1e300}, {1000, 500}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row applies its turn and crop in one copyWith on the untouched import.
    ImageElementChanges changes;
    changes.rotate90 = r.rotate90;
    changes.crop = r.crop;
    const auto adjusted = img->copyWith(changes);
    EXPECT_EQ(adjusted->workingSize(), r.working);
    // The engraved grid and the millimetre scale must agree on the picture's size.
    EXPECT_EQ(adjusted->workingImage().size(), r.working);
  }
}

TEST(ImageElementTest, OutputFollowsTheResolutionAfterCropAndResize) {
  const auto img = image(1000, 500);
  ImageElementChanges crop;
  // 200 × 100 pixels of the 1000 × 500 import.
  crop.crop = Rect{0, 0, 200, 100};
  const auto cropped = img->copyWith(crop);
  // Reusing the import's mm-per-pixel (0.1) gives 200 × 0.1 = 20 mm by 10 mm.
  const auto kept = cropped->withOutputFrom(img->mmPerPixel());
  EXPECT_DOUBLE_EQ(kept->outputWidth(), 20);
  EXPECT_DOUBLE_EQ(kept->outputHeight(), 10);
  // Nonsense factors leave the element as it was.
  EXPECT_TRUE(*cropped->withOutputFrom({0, 0.1}) == *cropped);
  EXPECT_TRUE(*cropped->withOutputFrom({NAN, 0.1}) == *cropped);

  ImageElementChanges clear;
  // clearCrop wins over a crop given in the same change.
  clear.clearCrop = true;
  clear.crop = Rect{1, 1, 5, 5};
  EXPECT_FALSE(cropped->copyWith(clear)->crop().has_value());
  // Without pixels everything is zero rather than a division by zero.
  const auto none = ImageElement::imported(QStringLiteral("n"), QImage(), QString());
  EXPECT_EQ(none->mmPerPixel(), Point{});
  // With no pixels the preview falls back to 400 × 400.
  EXPECT_EQ(none->previewSampleSize(), QSize(400, 400));
  ImageElementChanges tall;
  tall.outputWidth = 1;
  tall.outputHeight = 1000;
  // The output size in mm, not the pixel size, shapes the preview: 1 × 1000 mm gives 1 × 400.
  EXPECT_EQ(img->copyWith(tall)->previewSampleSize(), QSize(1, 400));
}

class TextElementTest : public ::testing::Test {
 protected:
  // The logger is reset before initAt and again in TearDown, so no test sees log lines from
  // another.
  void SetUp() override {
    ASSERT_TRUE(logs_.isValid());
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logs_.path());
    CurveTolerance::setMm(0.05);
  }
  void TearDown() override { AppLogger::instance().resetForTesting(); }
  QStringList messages() const {
    QStringList out;
    // Only messages with the text prefix are kept, so lines from other parts of the app cannot
    // break the exact comparisons.
    for (const QString& line : test::readLines(logs_.path() + QStringLiteral("/logs/ruva.log"))) {
      const QString m = test::logMessage(line);
      if (m.startsWith(QStringLiteral("[文字]"))) out << m;
    }
    return out;
  }

  QTemporaryDir logs_;
  FontService fonts_{{{}, false, {}, 1033}};
};

TEST_F(TextElementTest, BuildBakesCentredOutlinesAndLogsTheTolerance) {
  // The tolerance is nullopt, so the global 0.05 mm is used; the group is 2 and the position is
  // (30, 40).
  const auto t = TextElement::build(
      {kDejaVu, QStringLiteral("t1"), QStringLiteral("O"), 0, 10, 1.0, 2, {30, 40}, 1, 1, std::nullopt},
      fonts_);
  ASSERT_FALSE(t->polylines().empty());
  EXPECT_EQ(t->toleranceMm(), 0.05);
  EXPECT_EQ(t->groupIndex(), 2);
  const Rect local = t->localBounds();
  EXPECT_NEAR(local.center().x, 0, 1e-9);
  EXPECT_NEAR(local.center().y, 0, 1e-9);
  // Outlines are centred on the local origin, so the world bounds are the local bounds shifted by
  // (30, 40).
  EXPECT_EQ(t->bounds(), (Rect{local.left + 30, local.top + 40, local.right + 30, local.bottom + 40}));
  // Exactly two lines: the start line with path, text and tolerance, then the completion line with
  // the polyline count.
  EXPECT_EQ(messages(),
            (QStringList{
                QStringLiteral("[文字] build: path=") + kDejaVu + QStringLiteral(" text=O 公差=0.05mm"),
                QStringLiteral("[文字] build 完成: polylines=") + QString::number(t->polylines().size())}));

  // A finer tolerance gives more points; a rebake keeps identity and placement.
  const auto fine = t->rebaked(0.005, fonts_);
  // rebaked returns nullptr when it fails, as the next test shows; here the font loads.
  ASSERT_NE(fine, nullptr);
  EXPECT_EQ(fine->toleranceMm(), 0.005);
  EXPECT_EQ(fine->common(), t->common());
  std::size_t coarsePoints = 0, finePoints = 0;
  for (const auto& p : t->polylines()) coarsePoints += p.points.size();
  for (const auto& p : fine->polylines()) finePoints += p.points.size();
  EXPECT_GT(finePoints, coarsePoints);
}

TEST_F(TextElementTest, AFontThatCannotBeLoadedGivesNoOutlineAndNoRebake) {
  // A path inside the temporary directory that is never created.
  const QString missing = logs_.path() + QStringLiteral("/missing.ttf");
  const auto t = TextElement::build(
      {missing, QStringLiteral("t2"), QStringLiteral("A"), 0, 10, 1.0, 0, {5, 5}, 1, 1, -1.0}, fonts_);
  EXPECT_TRUE(t->polylines().empty());
  EXPECT_EQ(t->toleranceMm(), 0.05);  // a negative tolerance is the global one
  // Without outlines the bounds are the zero rectangle.
  EXPECT_EQ(t->bounds(), Rect{});
  const QStringList lines = messages();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(
      lines[0].startsWith(QStringLiteral("[文字] 转换失败 path=") + missing + QStringLiteral(" :: ")));
  // The completion line is still written, with a count of 0.
  EXPECT_EQ(lines[1], QStringLiteral("[文字] build 完成: polylines=0"));
  // A font that cannot be loaded cannot be re-baked either.
  EXPECT_EQ(t->rebaked(0.01, fonts_), nullptr);
}

}  // namespace
}  // namespace orbel
