/*
 * Tests the ImageEdit transforms and the geometry of the crop frame. Each ImageEdit call takes an
 * element and returns a new shared element, so edits chain by dereferencing the result of the one
 * before. `picture` makes a filled image, imports it with a source path and sets its output size
 * in millimetres. The CropFrame tests place the frame on a screen rectangle and then press, drag
 * and release to change a selection held in display pixels, which `sourceSelection` maps back to
 * source pixels.
 */
#include "features/image/image_edit.h"

#include <gtest/gtest.h>

#include <QImage>

#include "design/image/crop_space.h"
#include "features/image/crop_frame.h"

namespace orbel {
namespace {

std::shared_ptr<const ImageElement> picture(QSize pixels, QSizeF mm, QColor fill = Qt::white) {
  QImage image(pixels, QImage::Format_ARGB32);
  image.fill(fill);
  auto e = ImageElement::imported(QStringLiteral("p"), image, QStringLiteral("C:\\photos\\\\cat.png"));
  ImageElementChanges c;
  c.outputWidth = mm.width();
  c.outputHeight = mm.height();
  return e->copyWith(c);
}

TEST(ImageEdit, EditsKeepThePhysicalSizeOfAPixel) {
  // 200 × 100 px at 100 × 50 mm gives 0.5 mm per pixel. Each edit must keep that scale, so a 100 ×
  // 100 px crop becomes 50 × 50 mm, and a turn swaps the width and height.
  const auto base = picture({200, 100}, {100, 50});
  struct Row {
    const char* name;
    std::shared_ptr<const ImageElement> edited;
    QSizeF mm;
  };
  const std::vector<Row> rows{
      {"quarter turn", ImageEdit::turnQuarter(*base), {50, 100}},
      {"two turns", ImageEdit::turnQuarter(*ImageEdit::turnQuarter(*base)), {100, 50}},
      {"right half cropped", ImageEdit::applyCrop(*base, {0, 0, 100, 100}), {50, 50}},
      {"crop then turn", ImageEdit::turnQuarter(*ImageEdit::applyCrop(*base, {0, 0, 100, 100})), {50, 50}},
      {"mirror", ImageEdit::toggleMirror(*base), {100, 50}},
      {"brightness", ImageEdit::setBrightness(*base, 40), {100, 50}},
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(r.edited->outputWidth(), r.mm.width(), 1e-9) << r.name;
    EXPECT_NEAR(r.edited->outputHeight(), r.mm.height(), 1e-9) << r.name;
  }
}

TEST(ImageEdit, ACropCoveringTheWholePictureRemovesTheCrop) {
  // Rects are given as left, top, right, bottom in source pixels.
  const auto base = ImageEdit::applyCrop(*picture({200, 100}, {100, 50}), {10, 10, 50, 50});
  ASSERT_TRUE(base->crop().has_value());
  // Edges within half a pixel of the border count as the whole picture. Edges at 0.4 and 0.5 clear
  // the crop, but a left edge at 0.6 keeps it.
  EXPECT_FALSE(ImageEdit::applyCrop(*base, {0.4, 0.5, 199.6, 99.5})->crop().has_value());
  EXPECT_TRUE(ImageEdit::applyCrop(*base, {0.6, 0, 200, 100})->crop().has_value());
  // Back to the whole picture: the original size again.
  EXPECT_NEAR(ImageEdit::applyCrop(*base, {0, 0, 200, 100})->outputWidth(), 100, 1e-9);
}

TEST(ImageEdit, TrimmingFindsTheSmallestRectangleOfNonWhitePixels) {
  // One black dot at (10, 20) in a white picture. Its bounds exclude the right and bottom edges,
  // so they are {10, 20, 11, 21}.
  QImage dot(100, 80, QImage::Format_ARGB32);
  dot.fill(Qt::white);
  dot.setPixel(10, 20, qRgb(0, 0, 0));
  const auto withDot = ImageElement::imported(QStringLiteral("d"), dot, {});
  QImage faint = dot;
  // A grey as light as 246 still counts as white, so the faint picture has no content.
  faint.setPixel(10, 20, qRgb(246, 246, 246));
  QImage two = dot;
  two.setPixel(60, 70, qRgb(100, 100, 100));
  struct Row {
    const char* name;
    std::shared_ptr<const ImageElement> element;
    std::optional<Rect> bounds;
  };
  // The crop {30, 30, 100, 80} leaves out the dot at (10, 20), so only (60, 70) is found.
  // Mirroring and turning do not change bounds, which are given in source pixels.
  const std::vector<Row> rows{
      {"all white", picture({50, 40}, {5, 4}), std::nullopt},
      {"one dot", withDot, Rect{10, 20, 11, 21}},
      {"too faint to count", ImageElement::imported(QStringLiteral("f"), faint, {}), std::nullopt},
      {"two dots", ImageElement::imported(QStringLiteral("t"), two, {}), Rect{10, 20, 61, 71}},
      {"searches inside the crop only",
       ImageEdit::applyCrop(*ImageElement::imported(QStringLiteral("t"), two, {}), {30, 30, 100, 80}),
       Rect{60, 70, 61, 71}},
      {"turns do not matter", ImageEdit::turnQuarter(*ImageEdit::toggleMirror(*withDot)),
       Rect{10, 20, 11, 21}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ImageEdit::contentBounds(*r.element), r.bounds) << r.name;
    const auto trimmed = ImageEdit::trimWhiteBorder(*r.element);
    // When no content is found, trimming leaves the crop as it was.
    EXPECT_EQ(trimmed->crop(), r.bounds ? r.bounds : r.element->crop()) << r.name;
  }
}

TEST(ImageEdit, ResetClearsEverythingButTheEffect) {
  auto e = picture({200, 100}, {100, 50});
  e = ImageEdit::setAlgorithm(*e, ImageAlgorithm::dither);
  // Turn, mirror, invert, brightness and crop are all applied, and reset must undo all of them
  // except the dither algorithm.
  e = ImageEdit::toggleInvert(*ImageEdit::toggleMirror(*ImageEdit::turnQuarter(*e)));
  e = ImageEdit::setBrightness(*ImageEdit::applyCrop(*e, {0, 0, 100, 100}), -30);
  const auto reset = ImageEdit::reset(*e);
  EXPECT_EQ(reset->algorithm(), ImageAlgorithm::dither);
  EXPECT_EQ(reset->adjustments(),
            (ImageAdjustments{ImageAlgorithm::dither, 0, false, 0, false, std::nullopt}));
  // sourceName copes with backslashes, doubled separators and a trailing slash, and gives an empty
  // name for an empty path.
  EXPECT_EQ(ImageEdit::sourceName(QStringLiteral("C:\\photos\\\\cat.png")), QStringLiteral("cat.png"));
  EXPECT_EQ(ImageEdit::sourceName(QStringLiteral("/home/u/pics/dog.jpg/")), QStringLiteral("dog.jpg"));
  EXPECT_EQ(ImageEdit::sourceName(QString()), QString());
}

TEST(CropFrame, ShowsLargePicturesReducedAndTurned) {
  // A large picture is shrunk to 1200 px on its longer side and swapped when turned. A 300 × 100
  // picture is shown at its own size, not enlarged.
  EXPECT_EQ(CropFrame::shownPicture(*picture({3000, 1500}, {300, 150})).size(), QSize(1200, 600));
  EXPECT_EQ(CropFrame::shownPicture(*ImageEdit::turnQuarter(*picture({3000, 1500}, {300, 150}))).size(),
            QSize(600, 1200));
  EXPECT_EQ(CropFrame::shownPicture(*picture({300, 100}, {30, 10})).size(), QSize(300, 100));
}

TEST(CropFrame, HandlesResizeAndTheFrameMovesWithinThePicture) {
  // 200 × 100 pixels drawn 400 × 200 units: two units per pixel.
  CropFrame frame(*picture({200, 100}, {100, 50}));
  // The 2:1 picture fits a 400 × 200 rect centred in 420 × 220, which leaves a 10-unit margin.
  frame.place(QRectF(0, 0, 420, 220));
  ASSERT_EQ(frame.screenRect(), QRectF(10, 10, 400, 200));
  struct Row {
    const char* name;
    QPointF press;
    QPointF to;
    Rect selection;
  };
  const std::vector<Row> rows{
      {"top-left past bottom-right stops 8 px before", {12, 12}, {900, 900}, {192, 92, 200, 100}},
      {"right edge in by 50 px", {409, 110}, {309, 110}, {0, 0, 150, 100}},
      {"bottom edge past the picture", {210, 211}, {210, 400}, {0, 0, 200, 100}},
      {"a press outside does nothing", {500, 500}, {300, 300}, {0, 0, 200, 100}},
  };
  for (const Row& r : rows) {
    // Each row starts from the whole picture so the rows do not affect each other.
    frame.selectAll();
    frame.press(r.press);
    // Row traces: {409, 110} grips the right edge at x = 410. Dragging 100 units left is 50 px,
    // which gives right = 150. A press at y = 211 grips the bottom edge at 210, and dragging past
    // the picture clamps it at 100.
    frame.drag(r.to);
    frame.release();
    EXPECT_EQ(frame.selection(), r.selection) << r.name;
  }
  // The selection then covers screen x from 110 to 210 and y from 60 to 160. The press at (160,
  // 110) is inside the frame, so the whole frame moves.
  frame.setSelection({50, 25, 100, 75});
  ASSERT_TRUE(frame.press({160, 110}));  // inside the frame, away from the handles
  frame.drag({1000, 110});
  // Moving the frame keeps its 50 px width and stops it at the right edge, so it spans 150 to 200.
  EXPECT_EQ(frame.selection(), (Rect{150, 25, 200, 75}));
  EXPECT_EQ(frame.sourceSelection(), (Rect{150, 25, 200, 75}));
}

TEST(CropFrame, TheSelectionIsMappedBackToSourcePixels) {
  // The left half is cropped and then turned. The frame shows the crop in turned display
  // coordinates, while `sourceSelection` gives back the unturned source rect.
  auto turned =
      ImageEdit::turnQuarter(*ImageEdit::applyCrop(*picture({200, 100}, {100, 50}), {0, 0, 100, 100}));
  CropFrame frame(*turned);
  const CropSpace space(200, 100, 1, false);
  EXPECT_EQ(frame.selection(), space.clampToDisplay(space.toDisplay({0, 0, 100, 100})));
  EXPECT_EQ(frame.sourceSelection(), (Rect{0, 0, 100, 100}));
}

}  // namespace
}  // namespace orbel
