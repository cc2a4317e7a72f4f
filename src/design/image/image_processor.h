#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <optional>

#include "design/geometry/point.h"
#include "design/image/image_adjustments.h"
#include "design/image/image_algorithm.h"
#include "design/image/processed_image.h"

namespace orbel {

// A crop in whole source pixels; applied only when width and height are both given and positive.
struct PixelCrop {
  std::optional<int> x;
  std::optional<int> y;
  std::optional<int> w;
  std::optional<int> h;

  bool operator==(const PixelCrop&) const = default;
};

// Turns a picture into laser power levels: crop, quarter turns, mirror and inversion, then gray
// and one of three gray-to-power mappings. Pure functions on whole pictures; any QImage format
// is accepted and read as 8-bit non-premultiplied red, green, blue and alpha.
class ImageProcessor {
 public:
  // Crop (source coordinates, clamped to the picture), then rotate90 mod 4 clockwise quarter
  // turns, then mirror left to right, then invert red, green and blue (alpha stays).
  static QImage applyTransforms(const QImage& image, bool mirrorH, int rotate90, const PixelCrop& crop = {},
                                bool invert = false);

  // The stored crop rounded to whole pixels and clamped to the picture; absent when there is no
  // crop or it clamps to nothing (the whole picture is used then).
  static std::optional<QRect> effectiveCrop(QSize source, const std::optional<Rect>& crop);
  // The picture after the element's crop, turns, mirror and inversion.
  static QImage workingImage(const QImage& image, const ImageAdjustments& adjustments);
  // Its size, computed without touching pixels.
  static QSize workingSize(QSize source, const ImageAdjustments& adjustments);
  // Millimetres per working pixel in x and y; 0 where the working side is not positive.
  static Point mmPerPixel(QSize workingSize, double outputWidth, double outputHeight);

  // Exactly columns × rows by nearest-neighbour sampling: target pixel i takes source pixel
  // ⌊(i + ½) × source / target⌋. Sides below 1 give a null picture.
  static QImage resized(const QImage& image, int columns, int rows);

  // Levels at the picture's own size.
  static ProcessedImage process(const QImage& image, ImageAlgorithm algorithm, int brightness);

  // Gray 0..255 of one pixel (non-premultiplied ARGB), transparent parts composited over white
  // paper. A pixel outside the picture reads as 0 in every channel, which is white.
  static int grayOfPixel(QRgb pixel);

  // The picture as 32-bit ARGB that can be read directly: ARGB32 and RGB32 as they are, every
  // other format converted (premultiplied colours are divided out).
  static QImage directArgb(const QImage& image);
};

}  // namespace orbel
