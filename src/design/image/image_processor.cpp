/*
 * Prepares pictures for engraving. It converts them to 32-bit ARGB or RGB; then crops, turns,
 * mirrors and inverts them in that order; resizes by nearest neighbour; and reduces each pixel to
 * a gray value for LevelWriter. The stored crop goes through pixelCrop and clampCrop for
 * applyTransforms, effectiveCrop and workingSize alike, so reported sizes match the pixels cut.
 * Pixel loops step by 4-byte pixels, which holds because directArgb runs first.
 */
#include "design/image/image_processor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "design/image/level_writer.h"
#include "design/image/pixel_sampler.h"

namespace orbel {

namespace {

// Rounds half away from zero. Values far beyond any picture side are held at ±10⁹ (the clamp to
// the picture follows), so a corrupted crop cannot overflow the integer conversion; NaN is no value.
std::optional<int> roundedPixels(double v) {
  if (std::isnan(v)) return std::nullopt;
  return static_cast<int>(std::clamp(std::round(v), -1e9, 1e9));
}

// The crop rectangle clamped to the picture, as applyTransforms takes it.
std::optional<QRect> clampCrop(QSize source, const PixelCrop& crop) {
  // A missing or non-positive width or height means no crop, and a missing x or y is 0. On a 100 ×
  // 80 picture, x = 90 with w = 30 gives a crop 10 pixels wide.
  if (!crop.w || !crop.h || *crop.w <= 0 || *crop.h <= 0) return std::nullopt;
  const int x = std::clamp(crop.x.value_or(0), 0, source.width());
  const int y = std::clamp(crop.y.value_or(0), 0, source.height());
  const int w = std::clamp(*crop.w, 0, source.width() - x);
  const int h = std::clamp(*crop.h, 0, source.height() - y);
  // A crop starting at or past the right or bottom edge is left with no width or height, which
  // also means no crop.
  if (w <= 0 || h <= 0) return std::nullopt;
  return QRect(x, y, w, h);
}

PixelCrop pixelCrop(const std::optional<Rect>& crop) {
  if (!crop) return {};
  // Width and height are rounded from the difference, not from rounded edges. For left 10.4 and
  // right 20.9 this gives x = 10 and w = round(10.5) = 11.
  return {roundedPixels(crop->left), roundedPixels(crop->top), roundedPixels(crop->right - crop->left),
          roundedPixels(crop->bottom - crop->top)};
}

QImage turnedClockwise(const QImage& src, int turns) {
  const int w = src.width();
  const int h = src.height();
  // An odd number of turns swaps the sides. A failed allocation returns the null image.
  QImage out(turns % 2 == 0 ? w : h, turns % 2 == 0 ? h : w, src.format());
  if (out.isNull()) return out;
  const auto* base = reinterpret_cast<const QRgb*>(src.constBits());
  const qsizetype stride = src.bytesPerLine() / 4;
  for (int oy = 0; oy < out.height(); ++oy) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(oy));
    for (int ox = 0; ox < out.width(); ++ox) {
      // Source pixel (x, y) lands at (h − 1 − y, x) after one turn, (w − 1 − x, h − 1 − y)
      // after two and (y, w − 1 − x) after three.
      int x = 0;
      int y = 0;
      switch (turns) {
        case 1:
          x = oy, y = h - 1 - ox;
          break;
        case 2:
          x = w - 1 - ox, y = h - 1 - oy;
          break;
        default:
          x = w - 1 - oy, y = ox;
          break;
      }
      row[ox] = base[y * stride + x];
    }
  }
  return out;
}

}  // namespace

QImage ImageProcessor::directArgb(const QImage& image) {
  if (image.isNull()) return {};
  // An image already in either 32-bit form is returned without conversion.
  if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32) return image;
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

QImage ImageProcessor::applyTransforms(const QImage& image, bool mirrorH, int rotate90, const PixelCrop& crop,
                                       bool invert) {
  QImage out = directArgb(image);
  if (out.isNull()) return out;
  // Cropping comes first, in source pixels, so the stored crop does not depend on the turns or the
  // mirror.
  if (const auto rect = clampCrop(out.size(), crop)) out = out.copy(*rect);
  const int turns = ((rotate90 % 4) + 4) % 4;
  if (turns != 0) out = turnedClockwise(out, turns);
  if (mirrorH) out = out.mirrored(true, false);
  if (invert) {
    out.detach();
    // InvertRgb leaves alpha unchanged.
    out.invertPixels(QImage::InvertRgb);
  }
  return out;
}

std::optional<QRect> ImageProcessor::effectiveCrop(QSize source, const std::optional<Rect>& crop) {
  return clampCrop(source, pixelCrop(crop));
}

QImage ImageProcessor::workingImage(const QImage& image, const ImageAdjustments& adjustments) {
  return applyTransforms(image, adjustments.mirrorH, adjustments.rotate90, pixelCrop(adjustments.crop),
                         adjustments.invert);
}

QSize ImageProcessor::workingSize(QSize source, const ImageAdjustments& adjustments) {
  QSize size = source.isValid() ? source : QSize(0, 0);
  if (const auto rect = effectiveCrop(size, adjustments.crop)) size = rect->size();
  // A negative odd count also swaps the sides, since −1 % 2 is −1. A 400 × 300 picture with one
  // turn reports 300 × 400.
  return adjustments.rotate90 % 2 != 0 ? size.transposed() : size;
}

Point ImageProcessor::mmPerPixel(QSize workingSize, double outputWidth, double outputHeight) {
  // A side of zero pixels gives 0 mm per pixel instead of dividing by zero. For example, 200
  // pixels over 50 mm give 0.25.
  return {workingSize.width() > 0 ? outputWidth / workingSize.width() : 0.0,
          workingSize.height() > 0 ? outputHeight / workingSize.height() : 0.0};
}

QImage ImageProcessor::resized(const QImage& image, int columns, int rows) {
  if (columns < 1 || rows < 1) return {};
  const QImage src = directArgb(image);
  QImage out(columns, rows, src.isNull() ? QImage::Format_ARGB32 : src.format());
  if (out.isNull()) return out;
  if (src.isNull()) {
    // A null source yields a picture of all-zero pixels at the requested size.
    out.fill(0);
    return out;
  }
  // Column indices are computed once and reused for every row.
  const std::vector<int> xs = nearestIndices(columns, src.width());
  for (int oy = 0; oy < rows; ++oy) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(nearestIndex(oy, rows, src.height())));
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(oy));
    for (int ox = 0; ox < columns; ++ox) row[ox] = in[xs[ox]];
  }
  return out;
}

ProcessedImage ImageProcessor::process(const QImage& image, ImageAlgorithm algorithm, int brightness) {
  const QImage src = directArgb(image);
  const int w = src.width();
  const int h = src.height();
  LevelWriter writer(w, h, algorithm, brightness);
  std::vector<uint8_t> gray(static_cast<size_t>(std::max(w, 0)));
  // Alpha is forced to 255 for RGB32 pixels so that grayOfPixel treats them as opaque.
  const QRgb alphaFill = src.format() == QImage::Format_RGB32 ? 0xff000000u : 0u;
  for (int y = 0; y < h; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < w; ++x) gray[x] = static_cast<uint8_t>(grayOfPixel(in[x] | alphaFill));
    writer.addRow(gray.data());
  }
  return writer.take();
}

int ImageProcessor::grayOfPixel(QRgb pixel) {
  const int r = qRed(pixel);
  const int g = qGreen(pixel);
  const int b = qBlue(pixel);
  const int a = qAlpha(pixel);
  // Integer form of round((30 r + 59 g + 11 b + 50) / 100), halves up; the +50 makes black 1.
  const int g0 = std::min((30 * r + 59 * g + 11 * b + 50 + 50) / 100, 255);
  // For white, (25500 + 100) / 100 is 256, which is held at 255 above.
  if (a >= 255) return g0;
  // A fully transparent pixel shows bare paper, which is white.
  if (a <= 0) return 255;
  // Over white paper: round((g0·a − 255·a + 65025) / 255); the numerator is never negative.
  const int num = g0 * a - 255 * a + 65025;
  // Doubling, adding 255 and dividing by 510 rounds num / 255 half up. With g0 = 0 and a = 128,
  // num is 32385 and the result is 127.
  return std::min((2 * num + 255) / 510, 255);
}

}  // namespace orbel
