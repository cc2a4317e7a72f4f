#pragma once

#include <string_view>
#include <variant>

#include "design/geometry/point.h"
#include "design/geometry/vector_path.h"

namespace orbel {

// A block reference: where and how a block's contents are drawn, possibly as a grid of copies.
struct DxfInsert {
  std::string_view block;
  Point position;
  double scaleX = 1;
  double scaleY = 1;
  double rotationDeg = 0;
  int columns = 1;
  int rows = 1;
  double columnSpacing = 0;
  double rowSpacing = 0;
  bool mirrored = false;  // its plane is seen from behind: x runs the other way
};

// An entity type the reader passes over, by its upper-case name.
struct DxfSkipped {
  std::string_view type;
};

// One entity as read, before blocks are placed and colours resolved. Names point into the
// drawing's text, which outlives the parse.
struct DxfItem {
  static constexpr int kByBlock = 0;
  static constexpr int kByLayer = 256;

  std::variant<VectorPath, DxfInsert, DxfSkipped> what;
  std::string_view layer = "0";
  int color = kByLayer;  // as written: 0 by block, 256 by layer (also when absent)
  bool paperSpace = false;
};

}  // namespace orbel
