#pragma once

#include <QImage>
#include <vector>

#include "design/geometry/point.h"
#include "design/geometry/vector_path.h"
#include "design/trace/trace_settings.h"

namespace orbel {

// Turns a picture into closed outlines around its ink (the pixels darker than the threshold,
// transparent ones counting as paper) with the potrace library: smooth curves where the edge is
// round, corners where it turns sharply. The outlines are in millimetres at the given size per
// pixel, y upwards, centred on the picture's centre; holes are outlines of their own, so an
// even-odd fill engraves the ink.
class ImageTracer {
 public:
  // Pictures larger than this many pixels are traced from a reduced copy.
  static constexpr qint64 kMaxPixels = 25'000'000;

  static std::vector<VectorPath> trace(const QImage& image, const TraceSettings& settings, Point mmPerPixel);
};

}  // namespace orbel
