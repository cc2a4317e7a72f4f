/*
 * Fills a ProcessedImage one gray row at a time, turning each row into laser levels as it arrives,
 * where dark gray means high power; dithering carries each pixel's rounding error forward through
 * two rolling error rows.
 */
#include "design/image/level_writer.h"

#include <algorithm>

namespace orbel {

LevelWriter::LevelWriter(int width, int height, ImageAlgorithm algorithm, int brightness)
    : algorithm_(algorithm), brightness_(std::clamp(brightness, -kBrightnessLimit, kBrightnessLimit)) {
  out_.width = std::max(width, 0);
  out_.height = std::max(height, 0);
  out_.levels.resize(static_cast<size_t>(out_.width) * static_cast<size_t>(out_.height));
  if (algorithm_ == ImageAlgorithm::dither) {
    errorHere_.assign(static_cast<size_t>(out_.width) + 1, 0);
    errorBelow_.assign(static_cast<size_t>(out_.width) + 1, 0);
  }
}

void LevelWriter::addRow(const uint8_t* gray) {
  // Rows beyond the height are ignored, so extra calls cannot write past the levels.
  if (y_ >= out_.height) return;
  const int w = out_.width;
  uint8_t* out = out_.levels.data() + static_cast<size_t>(y_) * static_cast<size_t>(w);
  const int b = brightness_;
  switch (algorithm_) {
    case ImageAlgorithm::grayscale:
      // Gray is inverted into power: with brightness 20, gray 100 becomes 120 and gives level 255
      // − 120 = 135.
      for (int x = 0; x < w; ++x) out[x] = static_cast<uint8_t>(255 - std::clamp(gray[x] + b, 0, 255));
      break;
    case ImageAlgorithm::binarize:
      for (int x = 0; x < w; ++x) out[x] = std::clamp(gray[x] + b, 0, 255) < 128 ? 255 : 0;
      break;
    case ImageAlgorithm::dither: {
      // 3/8 to the right, 3/8 below, 1/4 below right, each truncated toward zero; the extra
      // slot at the end of each error row takes the shares that fall off the right edge.
      const bool lastRow = y_ + 1 >= out_.height;
      int64_t* here = errorHere_.data();
      int64_t* below = errorBelow_.data();
      for (int x = 0; x < w; ++x) {
        const int64_t v = here[x] + b + gray[x];
        const bool burn = v < 128;
        out[x] = burn ? 255 : 0;
        // The error is what the chosen level missed by: v = 100 burns and passes on 100, shared as
        // 37 right, 37 below and 25 below right; v = 200 stays off and passes on −55, shared as
        // −20, −20 and −13.
        const int64_t e = burn ? v : v - 255;
        const int64_t threeEighths = (3 * e) / 8;
        if (x + 1 < w) here[x + 1] += threeEighths;
        if (!lastRow) {
          below[x] += threeEighths;
          if (x + 1 < w) below[x + 1] += e / 4;
        }
      }
      // The sums gathered below become the next row's carried error, and the spent row is zeroed
      // for reuse.
      std::swap(errorHere_, errorBelow_);
      std::fill(errorBelow_.begin(), errorBelow_.end(), 0);
      break;
    }
  }
  ++y_;
}

}  // namespace orbel
