/*
 * A decoded picture, its adjustments and its output size in millimetres, centred on the local
 * origin. Every copy keeps the same QImage and path. copyWith merges adjustment changes through
 * ImageAdjustments::copyWith and output sizes through value_or. workingSize follows the crop and
 * quarter turns in size only, while workingImage leaves the pixel work to ImageProcessor.
 * mmPerPixel and withOutputFrom both build on workingSize, so the engraving resolution can be
 * carried across a crop or a turn.
 */
#include "design/model/image_element.h"

#include <algorithm>
#include <cmath>

#include "design/image/image_processor.h"

namespace orbel {

ImageElement::ImageElement(ElementCommon common, QImage image, ImageAdjustments adjustments,
                           double outputWidth, double outputHeight, QString path)
    : DesignElement(std::move(common)),
      image_(std::move(image)),
      adjustments_(std::move(adjustments)),
      outputWidth_(outputWidth),
      outputHeight_(outputHeight),
      path_(std::move(path)) {}

std::shared_ptr<const ImageElement> ImageElement::imported(const QString& id, const QImage& image,
                                                           const QString& path) {
  // Example: a 1200×800 picture imports as 120×80 mm.
  return std::make_shared<const ImageElement>(ElementCommon{id}, image, ImageAdjustments{},
                                              image.width() * kImportMmPerPixel,
                                              image.height() * kImportMmPerPixel, path);
}

std::shared_ptr<const ImageElement> ImageElement::copyWith(const ImageElementChanges& c) const {
  ImageAdjustments adjustments =
      adjustments_.copyWith(c.algorithm, c.brightness, c.mirrorH, c.rotate90, c.invert, c.crop, c.clearCrop);
  return std::make_shared<const ImageElement>(applied(common(), c.common), image_, std::move(adjustments),
                                              c.outputWidth.value_or(outputWidth_),
                                              c.outputHeight.value_or(outputHeight_), path_);
}

ElementPtr ImageElement::copyWith(const ElementChanges& changes) const {
  // Only common fields change here; adjustments and output size are kept.
  return copyWith(ImageElementChanges{changes});
}

int ImageElement::srcW() const {
  return image_.isNull() ? 0 : image_.width();
}

int ImageElement::srcH() const {
  return image_.isNull() ? 0 : image_.height();
}

// Example with a 1000×600 source: a crop at left 900, top 0, size 300×200 gives x=900, kw=min(300,
// 100)=100 and kh=200, so 100×200, or 200×100 after one quarter turn. A crop that rounds to zero
// size or starts at or past the source's right or bottom edge leaves the full source size.
QSize ImageElement::workingSize() const {
  int w = srcW();
  int h = srcH();
  if (const std::optional<Rect>& crop = adjustments_.crop) {
    const double cw = std::round(crop->width());
    const double ch = std::round(crop->height());
    if (cw > 0 && ch > 0) {
      // Clamped in floating point: a crop read from anywhere may hold values beyond int.
      const double x = std::clamp(std::round(crop->left), 0.0, double(w));
      const double y = std::clamp(std::round(crop->top), 0.0, double(h));
      const double kw = std::clamp(cw, 0.0, w - x);
      const double kh = std::clamp(ch, 0.0, h - y);
      if (kw > 0 && kh > 0) {
        w = static_cast<int>(kw);
        h = static_cast<int>(kh);
      }
    }
  }
  // Normalises negative turns: −1 becomes 3, which is odd, so the sides swap.
  if (((adjustments_.rotate90 % 4) + 4) % 4 % 2 == 1) std::swap(w, h);
  return {w, h};
}

QImage ImageElement::workingImage() const {
  return ImageProcessor::workingImage(image_, adjustments_);
}

Point ImageElement::mmPerPixel() const {
  const QSize s = workingSize();
  // Example: 50 mm of output over 500 working pixels gives 0.1 mm per pixel.
  return {s.width() > 0 ? outputWidth_ / s.width() : 0.0, s.height() > 0 ? outputHeight_ / s.height() : 0.0};
}

// Example: at 0.1 mm per pixel, a crop to 300×200 pixels yields a 30×20 mm output.
std::shared_ptr<const ImageElement> ImageElement::withOutputFrom(Point mmPerPixel) const {
  const QSize s = workingSize();
  const double w = s.width() * mmPerPixel.x;
  const double h = s.height() * mmPerPixel.y;
  if (!std::isfinite(w) || w <= 0 || !std::isfinite(h) || h <= 0) {
    // Returns a new object equal in content, not this one.
    return std::static_pointer_cast<const ImageElement>(copyWith(ElementChanges{}));
  }
  ImageElementChanges changes;
  changes.outputWidth = w;
  changes.outputHeight = h;
  return copyWith(changes);
}

// Example: 120×80 mm output gives round(400·80/120)=267, so a 400×267 grid.
QSize ImageElement::previewSampleSize() const {
  const double w = outputWidth_;
  const double h = outputHeight_;
  if (!std::isfinite(w) || w <= 0 || !std::isfinite(h) || h <= 0) return {kPreviewLongSide, kPreviewLongSide};
  const double longer = std::max(w, h);
  const double shorter = std::min(w, h);
  const int other = static_cast<int>(
      std::clamp(std::round(kPreviewLongSide * shorter / longer), 1.0, double(kPreviewLongSide)));
  return w >= h ? QSize(kPreviewLongSide, other) : QSize(other, kPreviewLongSide);
}

Rect ImageElement::localBounds() const {
  return {-outputWidth_ / 2, -outputHeight_ / 2, outputWidth_ / 2, outputHeight_ / 2};
}

bool ImageElement::sameKindEquals(const DesignElement& other) const {
  const auto& o = static_cast<const ImageElement&>(other);
  // Because && short-circuits, the possibly costly pixel comparison of image_ runs only when the
  // cheaper fields match.
  return adjustments_ == o.adjustments_ && outputWidth_ == o.outputWidth_ &&
         outputHeight_ == o.outputHeight_ && path_ == o.path_ && image_ == o.image_;
}

}  // namespace orbel
