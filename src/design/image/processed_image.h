#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orbel {

// A grid of laser power levels, 0 = laser off, 255 = the group's full power. Row 0 is the top
// of the picture, column 0 its left. Levels are stored row after row in one block, so a grid of
// millions of pixels is one allocation rather than one per row.
struct ProcessedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> levels;  // width × height, row-major

  bool operator==(const ProcessedImage&) const = default;

  bool isEmpty() const { return width <= 0 || height <= 0; }
  std::span<const uint8_t> row(int y) const {
    return {levels.data() + static_cast<size_t>(y) * static_cast<size_t>(width), static_cast<size_t>(width)};
  }
  int at(int x, int y) const { return levels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

}  // namespace orbel
