#pragma once

#include <cstdint>
#include <vector>

#include "design/image/image_algorithm.h"
#include "design/image/processed_image.h"

namespace orbel {

// Turns gray rows, fed top to bottom, into power levels. Error diffusion needs only the row
// being written and the one below it, so pictures of any height cost two rows of error.
class LevelWriter {
 public:
  LevelWriter(int width, int height, ImageAlgorithm algorithm, int brightness);

  // Gray values 0..255 of the next row, `width` of them.
  void addRow(const uint8_t* gray);
  ProcessedImage take() { return std::move(out_); }

  // Brightness beyond this saturates every algorithm already; bounding it keeps the error
  // sums of dithering far from overflow on the largest grids.
  static constexpr int kBrightnessLimit = 1'000'000;

 private:
  ImageAlgorithm algorithm_;
  int brightness_;
  int y_ = 0;
  ProcessedImage out_;
  std::vector<int64_t> errorHere_;
  std::vector<int64_t> errorBelow_;
};

}  // namespace orbel
