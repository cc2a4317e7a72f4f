/*
 * Spatial index behind canvas clicks and marquees. sync rebuilds only when the element records
 * change; build spreads each element's world bounds over a square grid, keeping zero-bounds and
 * very wide elements in lists tested always. candidates merges those lists with the grid cells
 * under a rectangle, and the three queries apply the exact hit rules to that short list.
 */
#include "design/canvas/canvas_hit_index.h"

#include <algorithm>
#include <cmath>

#include "design/model/document_geometry.h"

namespace orbel {

namespace {

constexpr int kMaxCellsPerSide = 256;
constexpr int kMaxCellsPerItem = 256;

// Inclusive edges: rectangles that only touch still meet.
bool meets(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Sharing only an edge does not count.
bool overlapsStrictly(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

template <typename Visit>
bool anySegment(const std::vector<Polyline>& lines, Visit visit) {
  for (const Polyline& line : lines) {
    const auto& pts = line.points;
    for (std::size_t i = 1; i < pts.size(); ++i) {
      if (visit(pts[i - 1], pts[i])) return true;
    }
    if (line.closed && pts.size() >= 2 && visit(pts.back(), pts.front())) return true;
  }
  return false;
}

}  // namespace

void CanvasHitIndex::sync(const DesignDocument& doc, WorldPolylineCache& cache) {
  const auto& elements = doc.elements();
  // Compared by record pointer, position by position; any difference rebuilds everything and
  // re-points items at the cache's entries.
  bool same = elements.size() == items_.size();
  for (std::size_t i = 0; same && i < elements.size(); ++i) same = items_[i].element == elements[i];
  if (same) return;
  items_.clear();
  items_.reserve(elements.size());
  for (const ElementPtr& e : elements) items_.push_back({e, &cache.get(e)});
  build();
}

int CanvasHitIndex::cellX(double x) const {
  // Clamped so coordinates outside the extent map to edge cells; e.g. extent left 0, cell width
  // 10: x 35 gives 3, x -5 gives 0.
  return std::clamp(static_cast<int>(std::floor((x - extent_.left) / cellW_)), 0, cols_ - 1);
}

int CanvasHitIndex::cellY(double y) const {
  return std::clamp(static_cast<int>(std::floor((y - extent_.top) / cellH_)), 0, rows_ - 1);
}

void CanvasHitIndex::build() {
  unbounded_.clear();
  large_.clear();
  cells_.clear();
  stamps_.assign(items_.size(), 0);
  stamp_ = 0;
  bool any = false;
  for (const Item& item : items_) {
    const Rect& b = item.entry->bounds;
    if (b.isZero()) continue;
    extent_ = any ? extent_.united(b) : b;
    any = true;
  }
  if (!any) {
    // With no bounded element there is no grid; every item is tested on each query.
    cols_ = rows_ = 0;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) unbounded_.push_back(i);
    return;
  }
  // Side is floor(sqrt(item count)), 1 to 256; e.g. 50 items give a 7×7 grid. Cell sizes are
  // floored at 1e-6 so an extent with zero width or height still divides.
  const int side =
      std::clamp(static_cast<int>(std::sqrt(static_cast<double>(items_.size()))), 1, kMaxCellsPerSide);
  cols_ = rows_ = side;
  cellW_ = std::max(extent_.width() / cols_, 1e-6);
  cellH_ = std::max(extent_.height() / rows_, 1e-6);
  cells_.assign(static_cast<std::size_t>(cols_) * rows_, {});
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    const Rect& b = items_[i].entry->bounds;
    if (b.isZero()) {
      unbounded_.push_back(i);
      continue;
    }
    const int x0 = cellX(b.left), x1 = cellX(b.right), y0 = cellY(b.top), y1 = cellY(b.bottom);
    // E.g. an item covering 20×20 = 400 cells exceeds 256 and is tested on every query instead of
    // being stored in each cell.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerItem) {
      large_.push_back(i);
      continue;
    }
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) cells_[static_cast<std::size_t>(y) * cols_ + x].push_back(i);
    }
  }
}

std::vector<int> CanvasHitIndex::candidates(const Rect& r) const {
  std::vector<int> out(unbounded_.begin(), unbounded_.end());
  out.insert(out.end(), large_.begin(), large_.end());
  // Skipped when the query misses the extent, since clamping would otherwise pull it onto edge
  // cells.
  if (cols_ > 0 && meets(r, extent_)) {
    // Stamps mark items already seen in another cell; on wrap-around all stamps reset so old marks
    // cannot match.
    if (++stamp_ == 0) {
      std::fill(stamps_.begin(), stamps_.end(), 0);
      stamp_ = 1;
    }
    const int x0 = cellX(r.left), x1 = cellX(r.right), y0 = cellY(r.top), y1 = cellY(r.bottom);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        for (int i : cells_[static_cast<std::size_t>(y) * cols_ + x]) {
          if (stamps_[i] == stamp_) continue;
          stamps_[i] = stamp_;
          if (meets(items_[i].entry->bounds, r)) out.push_back(i);
        }
      }
    }
  }
  // Sorting restores document order, as the lists and cells interleave indices.
  std::sort(out.begin(), out.end());
  return out;
}

ElementPtr CanvasHitIndex::hitTest(const DesignDocument& doc, Point p, double t) const {
  ElementPtr best;
  double bestArea = 0;
  // Queries a square of half-size t around the point.
  for (int i : candidates({p.x - t, p.y - t, p.x + t, p.y + t})) {
    const Item& item = items_[i];
    const Rect& b = item.entry->bounds;
    if (!b.isZero() && !meets({b.left - t, b.top - t, b.right + t, b.bottom + t}, Rect::at(p))) continue;
    const DesignGroup* group = doc.groupByIndex(item.element->groupIndex());
    const bool filled = group && group->type == GroupType::vector && group->settings.fill;
    const bool isImage = item.element->kind() == ElementKind::image;
    bool hit = false;
    // Images and filled closed vector shapes hit anywhere in their tolerance-grown bounds (right
    // and bottom edges exclusive); others only within t of a segment.
    if (isImage || (filled && item.entry->anyClosed)) {
      hit = b.left - t <= p.x && p.x < b.right + t && b.top - t <= p.y && p.y < b.bottom + t;
    } else {
      hit = anySegment(item.entry->lines,
                       [&](Point a, Point c) { return DocumentGeometry::distanceToSegment(p, a, c) <= t; });
    }
    if (!hit) continue;
    const double area = b.isZero() ? 0 : b.width() * b.height();
    // The smallest bounds area wins and ties keep the lower index; a zero-bounds hit has area 0,
    // so it beats any later larger one.
    if (!best || area < bestArea) {
      best = item.element;
      bestArea = area;
    }
  }
  return best;
}

std::vector<QString> CanvasHitIndex::idsContainedInRect(const Rect& r) const {
  std::vector<QString> out;
  for (int i : candidates(r)) {
    const Rect& b = items_[i].entry->bounds;
    if (b.isZero()) continue;
    // Bounds must lie fully inside, edges inclusive; zero-bounds elements never count.
    if (r.left <= b.left && b.right <= r.right && r.top <= b.top && b.bottom <= r.bottom)
      out.push_back(items_[i].element->id());
  }
  return out;
}

std::vector<QString> CanvasHitIndex::idsCrossingRect(const Rect& r) const {
  std::vector<QString> out;
  for (int i : candidates(r)) {
    const Item& item = items_[i];
    const Rect& b = item.entry->bounds;
    if (b.isZero()) continue;
    bool touches = false;
    // Images need a strict overlap; outlines are tested segment by segment only after their bounds
    // meet the rectangle.
    if (item.element->kind() == ElementKind::image) {
      touches = overlapsStrictly(b, r);
    } else if (meets(b, r)) {
      touches = anySegment(item.entry->lines,
                           [&r](Point a, Point c) { return DocumentGeometry::segmentTouchesRect(a, c, r); });
    }
    if (touches) out.push_back(item.element->id());
  }
  return out;
}

}  // namespace orbel
