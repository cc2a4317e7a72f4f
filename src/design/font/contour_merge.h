#pragma once

#include <span>
#include <vector>

#include "design/model/polyline.h"

namespace orbel {

// Merges the overlapping contours of a glyph (font units) into one outline by a union with the
// non-zero rule, so that hatch filling finds no holes where strokes overlap. Holes proper stay.
class ContourMerge {
 public:
  // Integer grid of the union: 1/10000 font unit.
  static constexpr double kGrid = 10000.0;
  // Results smaller than this (square font units) are dropped as slivers.
  static constexpr double kMinArea = 0.5;

  // The input unchanged when there is nothing to merge or the union fails or yields nothing.
  static std::vector<Polyline> merge(std::span<const Polyline> polylines);
};

}  // namespace orbel
