#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "design/canvas/world_polyline_cache.h"
#include "design/model/design_document.h"

namespace orbel {

// A uniform grid over the elements' world bounds, so that a click or a marquee tests only the
// elements near it. Answers exactly what DocumentGeometry answers for the whole document (same
// hit rules, same order), from the outlines of the world-polyline cache.
class CanvasHitIndex {
 public:
  // Brings the index up to the document's elements; nothing when they are the same records as
  // at the last call.
  void sync(const DesignDocument& doc, WorldPolylineCache& cache);

  // The element under the point (see DocumentGeometry::hitTest).
  ElementPtr hitTest(const DesignDocument& doc, Point p, double toleranceMm) const;
  // Ids, in document order, of elements whose bounds lie inside the rectangle.
  std::vector<QString> idsContainedInRect(const Rect& r) const;
  // Ids, in document order, of elements whose outline touches the rectangle.
  std::vector<QString> idsCrossingRect(const Rect& r) const;
  // Document indices of the elements whose bounds may meet the rectangle, ascending.
  std::vector<int> candidates(const Rect& r) const;

 private:
  struct Item {
    ElementPtr element;
    const WorldPolylineCache::Entry* entry = nullptr;
  };

  void build();
  int cellX(double x) const;
  int cellY(double y) const;

  std::vector<Item> items_;
  std::vector<int> unbounded_;  // zero-bounds elements, tested always
  std::vector<int> large_;      // elements spanning too many cells
  std::vector<std::vector<int>> cells_;
  Rect extent_;
  int cols_ = 0;
  int rows_ = 0;
  double cellW_ = 1;
  double cellH_ = 1;
  mutable std::vector<std::uint32_t> stamps_;
  mutable std::uint32_t stamp_ = 0;
};

}  // namespace orbel
