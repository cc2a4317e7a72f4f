#pragma once

#include <span>
#include <vector>

#include "design/geometry/vector_path.h"

namespace orbel {

// One drawing entity as imported: its outline in drawing coordinates and its colour, which
// groups the outlines on import: an AutoCAD colour index (1..255) for DXF entities, or an RGB
// colour marked by bit 24 for outlines from other vector formats.
struct DxfEntity {
  static constexpr int kDefaultColor = 7;
  static constexpr int kRgbFlag = 1 << 24;

  static constexpr int rgbColor(unsigned rgb) { return kRgbFlag | int(rgb & 0xffffffu); }
  static constexpr bool isRgb(int color) { return (color & kRgbFlag) != 0; }

  VectorPath path;
  int color = kDefaultColor;

  bool operator==(const DxfEntity&) const = default;
};

// The entities moved so that the centre of their common bounds is the origin. Only paths with
// at least one segment count towards the bounds; with none, the list comes back unchanged.
std::vector<DxfEntity> centerDxfEntities(std::span<const DxfEntity> entities);

}  // namespace orbel
