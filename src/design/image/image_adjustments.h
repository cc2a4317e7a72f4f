#pragma once

#include <optional>

#include "design/geometry/rect.h"
#include "design/image/image_algorithm.h"

namespace orbel {

// What an image element asks of its picture before engraving: the crop (source pixels, before
// turning), quarter turns clockwise (only the value modulo 4 matters), mirror of the turned
// picture, inversion, and the gray-to-power mapping with its brightness offset.
struct ImageAdjustments {
  ImageAlgorithm algorithm = ImageAlgorithm::grayscale;
  int brightness = 0;
  bool mirrorH = false;
  int rotate90 = 0;
  bool invert = false;
  std::optional<Rect> crop;

  bool operator==(const ImageAdjustments&) const = default;

  ImageAdjustments copyWith(std::optional<ImageAlgorithm> algorithm = std::nullopt,
                            std::optional<int> brightness = std::nullopt,
                            std::optional<bool> mirrorH = std::nullopt,
                            std::optional<int> rotate90 = std::nullopt,
                            std::optional<bool> invert = std::nullopt,
                            std::optional<Rect> crop = std::nullopt, bool clearCrop = false) const {
    ImageAdjustments next = *this;
    if (algorithm) next.algorithm = *algorithm;
    if (brightness) next.brightness = *brightness;
    if (mirrorH) next.mirrorH = *mirrorH;
    if (rotate90) next.rotate90 = *rotate90;
    if (invert) next.invert = *invert;
    if (crop) next.crop = crop;
    if (clearCrop) next.crop.reset();
    return next;
  }
};

}  // namespace orbel
