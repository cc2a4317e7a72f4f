/*
 * Tests ImageProcessor's per-pixel gray, its mapping of gray to levels under each algorithm and
 * brightness, its dithering error spread, and its turn, mirror, crop and invert transforms,
 * working size and nearest-neighbour resize. Then ImagePreviewBuilder::processAt is checked
 * against the same steps run one after another. In the levels, 0 is unburnt and 255 fully burnt,
 * and toGrayImage shows level 0 as white.
 */
#include "design/image/image_processor.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "design/image/image_preview_builder.h"

namespace orbel {
namespace {

// A picture whose every pixel is different, so a wrong mapping cannot go unnoticed.
QImage numbered(int w, int h, QImage::Format format = QImage::Format_ARGB32) {
  // Channel values stay below 256 at every size where pixels are compared, so each pixel differs
  // from the others there.
  QImage img(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgba(x * 20 + 3, y * 30 + 5, (x * 7 + y * 11) % 256, 255 - x - y));
  return img;
}

QImage filled(int w, int h, QRgb color) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(color);
  return img;
}

// A one-pixel-high strip, so each row's expected levels read left to right.
QImage row(std::initializer_list<QRgb> pixels) {
  QImage img(int(pixels.size()), 1, QImage::Format_ARGB32);
  int x = 0;
  for (QRgb p : pixels) img.setPixel(x++, 0, p);
  return img;
}

TEST(ImageProcessor, GrayOfPixelWeighsChannelsAndCompositesOverWhite) {
  struct Row {
    QRgb pixel;
    int gray;
  };
  // Pure red, green and blue give 77, 151 and 29. Alpha composites the colour over white, so full
  // transparency reads as paper (255) and half-transparent black lands mid-way at 128. A zero QRgb
  // has alpha 0 and so counts as white.
  const std::vector<Row> rows = {
      {qRgba(0, 0, 0, 255), 1},          // the +50 lifts black to 1
      {qRgba(255, 255, 255, 255), 255},  // 256 clamped
      {qRgba(127, 127, 127, 255), 128}, {qRgba(126, 126, 126, 255), 127},
      {qRgba(255, 0, 0, 255), 77},  // (7650 + 100) / 100
      {qRgba(0, 255, 0, 255), 151},     {qRgba(0, 0, 255, 255), 29},
      {qRgba(0, 0, 0, 0), 255},                    // transparent is paper
      {qRgba(0, 0, 0, 128), 128},                  // round(32513 / 255)
      {qRgba(0, 0, 0, 1), 254},         {0, 255},  // a missing pixel
  };
  for (const Row& r : rows) EXPECT_EQ(ImageProcessor::grayOfPixel(r.pixel), r.gray) << std::hex << r.pixel;
}

TEST(ImageProcessor, ProcessMapsGrayToLevels) {
  const QRgb black = qRgba(0, 0, 0, 255);
  const QRgb white = qRgba(255, 255, 255, 255);
  const QRgb clear = qRgba(0, 0, 0, 0);
  const QRgb mid = qRgba(127, 127, 127, 255);    // gray 128
  const QRgb light = qRgba(174, 174, 174, 255);  // gray 175
  struct Row {
    QImage picture;
    ImageAlgorithm algorithm;
    int brightness;
    std::vector<uint8_t> levels;
  };
  // Grayscale gives level 255 − gray: black's gray of 1 gives 254, and white gives 0. Binarize
  // burns gray 127 and below and leaves 128 unburnt, as the mid row with brightness −1 shows.
  // Brightness is added before the decision. Transparent pixels give 0 under every algorithm.
  const std::vector<Row> rows = {
      {row({black, white}), ImageAlgorithm::grayscale, 0, {254, 0}},
      {row({black, white}), ImageAlgorithm::binarize, 0, {255, 0}},
      {row({black, white}), ImageAlgorithm::binarize, 200, {0, 0}},
      {row({black, white}), ImageAlgorithm::grayscale, -300, {255, 255}},
      {row({mid, mid}), ImageAlgorithm::binarize, -1, {255, 255}},
      {row({clear}), ImageAlgorithm::grayscale, 0, {0}},
      {row({clear}), ImageAlgorithm::binarize, 0, {0}},
      {row({clear}), ImageAlgorithm::dither, 0, {0}},
      // 128 stays unburnt with error −127; the right neighbour gets −47 and burns.
      {row({mid, mid}), ImageAlgorithm::dither, 0, {0, 255}},
      {row({qRgba(126, 126, 126, 255)}), ImageAlgorithm::dither, 0, {255}},
      // −381 / 8 truncates to −47, not −48: 175 − 47 = 128 stays unburnt.
      {row({mid, light}), ImageAlgorithm::dither, 0, {0, 0}},
      // Huge brightness saturates instead of overflowing.
      {row({black, black}), ImageAlgorithm::dither, std::numeric_limits<int>::max(), {0, 0}},
      {row({white, white}), ImageAlgorithm::dither, std::numeric_limits<int>::min(), {255, 255}},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const ProcessedImage out =
        ImageProcessor::process(rows[i].picture, rows[i].algorithm, rows[i].brightness);
    // Processing keeps the picture's width and height; only the levels change.
    EXPECT_EQ(out.width, rows[i].picture.width()) << "row " << i;
    EXPECT_EQ(out.height, 1) << "row " << i;
    EXPECT_EQ(out.levels, rows[i].levels) << "row " << i;
  }
}

TEST(ImageProcessor, DitherSendsErrorRightBelowAndBelowRightOnly) {
  // Row 0: 128 → 0 (e −127: −47 right, −47 below, −31 below right); 81 → 255 (e 81: 30 below).
  // Row 1: 81 → 255 (e 81: 30 right); −31 + 30 + 30 + 128 = 157 → 0. Error sent below left
  // would turn the third pixel.
  const ProcessedImage out =
      ImageProcessor::process(filled(2, 2, qRgba(127, 127, 127, 255)), ImageAlgorithm::dither, 0);
  EXPECT_EQ(out.levels, (std::vector<uint8_t>{0, 255, 255, 0}));

  // A mid-gray field dithers to about half burnt, without a serpentine.
  const ProcessedImage field =
      ImageProcessor::process(filled(64, 64, qRgba(127, 127, 127, 255)), ImageAlgorithm::dither, 0);
  int burnt = 0;
  // Counts burnt pixels; the expected half is allowed a spread of 5 % of the field.
  for (uint8_t l : field.levels) burnt += l == 255;
  EXPECT_NEAR(burnt, 64 * 64 / 2, 64 * 64 / 20);
}

TEST(ImageProcessor, TransformsMapPixelsAsDisplayed) {
  const QImage src = numbered(3, 2);
  const int w = 3;
  const int h = 2;
  struct Row {
    int turns;
    bool mirror;
  };
  // The rows include turns past 4, negative turns, and mirroring with and without a turn.
  const std::vector<Row> rows = {{0, false}, {1, false},  {2, false}, {3, false}, {4, false},
                                 {5, false}, {-1, false}, {1, true},  {0, true},  {-2, true}};
  for (const Row& r : rows) {
    const QImage out = ImageProcessor::applyTransforms(src, r.mirror, r.turns);
    // Normalises turns into 0..3, so −1 becomes 3 and 5 becomes 1.
    const int t = ((r.turns % 4) + 4) % 4;
    ASSERT_EQ(out.width(), t % 2 ? h : w) << r.turns;
    ASSERT_EQ(out.height(), t % 2 ? w : h) << r.turns;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Apply (x, y) → (H − 1 − y, x) t times, then mirror in the turned picture.
        int px = x, py = y, cw = w, ch = h;
        for (int i = 0; i < t; ++i) {
          const int nx = ch - 1 - py;
          py = px;
          px = nx;
          std::swap(cw, ch);
        }
        if (r.mirror) px = cw - 1 - px;
        EXPECT_EQ(out.pixel(px, py), src.pixel(x, y)) << "turns " << r.turns << " mirror " << r.mirror;
      }
  }
}

TEST(ImageProcessor, CropIsClampedToThePictureAndInvertKeepsAlpha) {
  const QImage src = numbered(10, 8);
  struct Row {
    PixelCrop crop;
    QRect kept;  // in source pixels; null means the whole picture
  };
  // A negative origin moves to 0 and keeps the size, so (−5, −5, 8, 8) keeps 8 × 8 at the corner.
  // Sizes past the edge are cut to what remains, so (8, 6) keeps 2 × 2. A crop that is empty after
  // clamping, has zero width, or lacks a size leaves the whole picture.
  const std::vector<Row> rows = {
      {{2, 3, 4, 2}, QRect(2, 3, 4, 2)},
      {{std::nullopt, std::nullopt, 4, 2}, QRect(0, 0, 4, 2)},
      {{-5, -5, 8, 8}, QRect(0, 0, 8, 8)},
      {{8, 6, 100, 100}, QRect(8, 6, 2, 2)},
      {{10, 0, 5, 5}, QRect()},  // clamps to nothing
      {{0, 0, 0, 5}, QRect()},
      {{0, 0, 5, std::nullopt}, QRect()},
  };
  for (const Row& r : rows) {
    const QImage out = ImageProcessor::applyTransforms(src, false, 0, r.crop);
    const QRect kept = r.kept.isNull() ? src.rect() : r.kept;
    EXPECT_EQ(out, src.copy(kept)) << kept.x() << "," << kept.y() << " " << kept.width() << "x"
                                   << kept.height();
  }

  // Inversion replaces each colour channel c with 255 − c and leaves alpha at 40.
  const QImage inverted = ImageProcessor::applyTransforms(row({qRgba(10, 20, 30, 40)}), false, 0, {}, true);
  EXPECT_EQ(inverted.pixel(0, 0), qRgba(245, 235, 225, 40));
}

TEST(ImageProcessor, WorkingSizeFollowsCropAndTurns) {
  const QSize src(100, 50);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    std::optional<Rect> crop;
    int turns;
    QSize size;
  };
  // A crop is rounded and clipped to the picture, then the turns swap the sides. In the third row,
  // left 10.4 rounds to 10 and width 20.2 to 20. A crop of (90, 40, 130, 80) clips to 10 × 10. A
  // NaN, empty or fully outside crop gives the uncropped size, and a right side at 1e300 clips to
  // 100.
  const std::vector<Row> rows = {
      {std::nullopt, 0, {100, 50}},           {std::nullopt, 3, {50, 100}},
      {Rect{10.4, 5, 30.6, 25}, 0, {20, 20}},  // round(left) 10, round(20.2) 20
      {Rect{90, 40, 130, 80}, 1, {10, 10}},   {Rect{100, 0, 120, 10}, 0, {100, 50}},  // clamps to nothing
      {Rect{0, 0, 0.4, 10}, 0, {100, 50}},                                            // rounds to nothing
      {Rect{nan, 0, 10, 10}, 0, {100, 50}},   {Rect{0, 0, 1e300, 10}, 0, {100, 10}},
  };
  for (const Row& r : rows) {
    ImageAdjustments adj;
    adj.crop = r.crop;
    adj.rotate90 = r.turns;
    EXPECT_EQ(ImageProcessor::workingSize(src, adj), r.size);
    // workingImage must produce exactly the size that workingSize predicts.
    EXPECT_EQ(ImageProcessor::workingImage(numbered(100, 50), adj).size(), r.size);
  }
  // Millimetres are divided by pixels per side: 20 / 200 = 0.1 and 5 / 100 = 0.05. A zero pixel
  // count gives 0 for that side.
  EXPECT_EQ(ImageProcessor::mmPerPixel({200, 100}, 20, 5), (Point{0.1, 0.05}));
  EXPECT_EQ(ImageProcessor::mmPerPixel({0, 100}, 20, 5), (Point{0, 0.05}));
}

TEST(ImageProcessor, ResizeSamplesThePixelUnderEachCentre) {
  const QImage src = numbered(4, 3);
  // Doubling both sides maps output pixel (x, y) to source (x/2, y/2).
  const QImage up = ImageProcessor::resized(src, 8, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(up.pixel(x, y), src.pixel(x / 2, y / 2));
  const QImage down = ImageProcessor::resized(src, 2, 1);
  // The centre of output pixel 1 is at 1.5, and 1.5 × 4 / 2 = 3 selects source column 3.
  EXPECT_EQ(down.pixel(0, 0), src.pixel(1, 1));  // ⌊0.5 × 4 / 2⌋, ⌊0.5 × 3⌋
  EXPECT_EQ(down.pixel(1, 0), src.pixel(3, 1));
  // A zero side gives a null image instead of a picture.
  EXPECT_TRUE(ImageProcessor::resized(src, 0, 5).isNull());
}

// The grid is built straight from the source pixels; it must equal the step-by-step pipeline:
// working picture, nearest-neighbour resize, process.
TEST(ImagePreviewBuilder, ProcessAtMatchesTheStepByStepPipeline) {
  // RGB32 and Grayscale8 sources are included, so the grid must read pixels the same way for those
  // formats as the step-by-step pipeline.
  const QImage sources[] = {numbered(13, 7), numbered(13, 7, QImage::Format_RGB32),
                            numbered(5, 9).convertToFormat(QImage::Format_Grayscale8)};
  // The rows vary the algorithm, brightness, both boolean fields, turns of 6 and −1, a crop partly
  // outside the picture, and one wholly outside it.
  const std::vector<ImageAdjustments> adjustments = {
      {},
      {ImageAlgorithm::dither, 10, true, 1, false, Rect{2, 1, 11, 6}},
      {ImageAlgorithm::binarize, -20, false, 2, true, std::nullopt},
      {ImageAlgorithm::grayscale, 5, true, 3, true, Rect{-3, 2, 4, 40}},
      {ImageAlgorithm::dither, 0, false, -1, false, Rect{1, 1, 2, 2}},
      {ImageAlgorithm::grayscale, 0, true, 6, false, Rect{50, 50, 60, 60}},
  };
  const std::vector<QSize> grids = {{13, 7}, {3, 2}, {40, 17}, {1, 1}, {7, 30}};
  for (const QImage& src : sources)
    for (const ImageAdjustments& adj : adjustments)
      for (const QSize& grid : grids) {
        const QImage working = ImageProcessor::workingImage(src, adj);
        const ProcessedImage expected = ImageProcessor::process(
            ImageProcessor::resized(working, grid.width(), grid.height()), adj.algorithm, adj.brightness);
        // The whole ProcessedImage must match: width, height and every level.
        ASSERT_EQ(ImagePreviewBuilder::processAt(src, adj, grid.width(), grid.height()), expected)
            << "format " << src.format() << " turns " << adj.rotate90 << " grid " << grid.width() << "x"
            << grid.height();
      }
}

TEST(ImagePreviewBuilder, DegenerateRequestsStillGiveTheAskedGrid) {
  // No pixels: every pixel is missing, which is white paper.
  const ProcessedImage empty = ImagePreviewBuilder::processAt(QImage(), {}, 3, 2);
  EXPECT_EQ(empty.width, 3);
  EXPECT_EQ(empty.height, 2);
  // All six levels are 0, since missing pixels count as unburnt paper.
  EXPECT_EQ(empty.levels, std::vector<uint8_t>(6, 0));
  // Sides are clamped to 1..100000.
  const ProcessedImage clamped = ImagePreviewBuilder::processAt(numbered(4, 4), {}, 0, -7);
  EXPECT_EQ(clamped.width, 1);
  EXPECT_EQ(clamped.height, 1);
}

TEST(ImagePreviewBuilder, UiImageShowsBurntPixelsDark) {
  // Level 100 is shown as 255 − 100 = 155.
  const ProcessedImage levels{3, 1, {0, 100, 255}};
  const QImage ui = ImagePreviewBuilder::toGrayImage(levels);
  ASSERT_EQ(ui.size(), QSize(3, 1));
  EXPECT_EQ(ui.pixel(0, 0), qRgba(255, 255, 255, 255));
  EXPECT_EQ(ui.pixel(1, 0), qRgba(155, 155, 155, 255));
  EXPECT_EQ(ui.pixel(2, 0), qRgba(0, 0, 0, 255));
  // An empty ProcessedImage gives a null image.
  EXPECT_TRUE(ImagePreviewBuilder::toGrayImage({}).isNull());
}

}  // namespace
}  // namespace orbel
