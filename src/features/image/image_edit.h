#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "design/geometry/rect.h"
#include "design/model/image_element.h"

namespace orbel {

// The edits of the image editor on a working copy of an image element. Every edit keeps the
// physical size of a pixel: cropping shrinks the engraved size in proportion and a quarter turn
// swaps width and height.
class ImageEdit {
 public:
  // Pixels at least this dark count as content when trimming a white border.
  static constexpr int kWhiteFrom = 245;

  // The changed copy with the millimetres per pixel of the element before the change.
  static std::shared_ptr<const ImageElement> apply(const ImageElement& before,
                                                   const ImageElementChanges& changes);

  static std::shared_ptr<const ImageElement> setAlgorithm(const ImageElement& e, ImageAlgorithm algorithm);
  static std::shared_ptr<const ImageElement> setBrightness(const ImageElement& e, int brightness);
  static std::shared_ptr<const ImageElement> toggleMirror(const ImageElement& e);
  static std::shared_ptr<const ImageElement> turnQuarter(const ImageElement& e);
  static std::shared_ptr<const ImageElement> toggleInvert(const ImageElement& e);
  // No mirror, no turns, no inversion, no crop, brightness 0; the effect stays.
  static std::shared_ptr<const ImageElement> reset(const ImageElement& e);
  // A rectangle from the crop dialog: one that covers the whole source removes the crop.
  static std::shared_ptr<const ImageElement> applyCrop(const ImageElement& e, const Rect& source);

  // The smallest rectangle (source pixels, inclusive of its last row and column) holding every
  // pixel darker than 245 within the current crop; nothing when there is none.
  static std::optional<Rect> contentBounds(const ImageElement& e);
  // The element cropped to its content bounds; the same element when there are none.
  static std::shared_ptr<const ImageElement> trimWhiteBorder(const ImageElement& e);

  // The last non-empty part of a path split at "/" or "\".
  static QString sourceName(const QString& path);
};

}  // namespace orbel
