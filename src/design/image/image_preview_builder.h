#pragma once

#include <QCoro/QCoroTask>
#include <QImage>

#include "design/image/image_adjustments.h"
#include "design/image/processed_image.h"

namespace orbel {

// Levels of an image element at a requested grid size: the raster output asks for the full
// engraving grid, the editor and the canvas for reduced previews. One pipeline for all, so the
// preview shows what is engraved.
class ImagePreviewBuilder {
 public:
  // The largest grid side callers may ask for.
  static constexpr int kMaxSide = 100000;

  // The working picture (crop, turns, mirror, inversion) resized to exactly columns × rows by
  // nearest-neighbour sampling, then processed with the element's algorithm and brightness.
  // Sides are clamped to 1..100000; an empty picture gives an empty grid.
  static ProcessedImage processAt(const QImage& image, const ImageAdjustments& adjustments, int columns,
                                  int rows);

  // The levels shown as an opaque gray picture, 255 − level in each colour (burnt is dark).
  static QImage toGrayImage(const ProcessedImage& processed);
  // The same as an asynchronous operation, for screens.
  static QCoro::Task<QImage> toUiImage(ProcessedImage processed);
};

}  // namespace orbel
