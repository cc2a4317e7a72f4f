#pragma once

#include <span>
#include <vector>

#include "design/geometry/vector_path.h"

namespace orbel {

// One drawing entity as imported: its outline in drawing coordinates and its AutoCAD colour
// index (7 when the entity names none, or takes it from its block or layer).
struct DxfEntity {
  static constexpr int kDefaultColor = 7;

  VectorPath path;
  int color = kDefaultColor;

  bool operator==(const DxfEntity&) const = default;
};

// The entities moved so that the centre of their common bounds is the origin. Only paths with
// at least one segment count towards the bounds; with none, the list comes back unchanged.
std::vector<DxfEntity> centerDxfEntities(std::span<const DxfEntity> entities);

}  // namespace orbel
