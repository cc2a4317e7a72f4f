/*
 * Caches, per element id, the flattened world polylines, the bounds and the painter paths, valid
 * for one record instance and one curve tolerance. get returns the entry untouched for the same
 * record, shifts every stored geometry when the new record differs only in position, and otherwise
 * recomputes and counts the recompute. getSplit adds the closed/open partition lazily on top of
 * get. find looks up without computing, and retain drops the entries of ids no longer present.
 */
#include "design/canvas/world_polyline_cache.h"

#include <unordered_set>

#include "design/geometry/curve_tolerance.h"

namespace orbel {

namespace {

// Whether the new record is the cached one moved: the same kind and fields but the position.
bool movedOnly(const ElementPtr& was, const ElementPtr& now) {
  // A fresh entry has a null record and an unchanged position is no move. Otherwise the new
  // record, copied back to the old position, must compare equal to the old one.
  if (!was || was->kind() != now->kind() || was->position() == now->position()) return false;
  return *now->copyWith({.position = was->position()}) == *was;
}

void addTo(QPainterPath& path, const Polyline& line) {
  path.moveTo(line.points.front().x, line.points.front().y);
  for (std::size_t i = 1; i < line.points.size(); ++i) path.lineTo(line.points[i].x, line.points[i].y);
  if (line.closed) path.closeSubpath();
}

}  // namespace

const WorldPolylineCache::Entry& WorldPolylineCache::get(const ElementPtr& element) {
  const double tolerance = CurveTolerance::mm();
  Entry& entry = entries_[element->id()];
  // entries_[id] creates an empty entry the first time an id is seen; its null record never
  // matches, so it falls through to a full compute.
  if (entry.record == element && entry.tolerance == tolerance) return entry;
  if (entry.tolerance == tolerance && movedOnly(entry.record, element)) {
    const Point d = element->position() - entry.record->position();
    entry.record = element;
    for (Polyline& line : entry.lines)
      for (Point& p : line.points) p = p + d;
    // A zero bounds stays zero and is not shifted.
    if (!entry.bounds.isZero())
      entry.bounds = {entry.bounds.left + d.x, entry.bounds.top + d.y, entry.bounds.right + d.x,
                      entry.bounds.bottom + d.y};
    entry.path.translate(d.x, d.y);
    entry.closedPath.translate(d.x, d.y);
    // Split paths are shifted as well, so a moved entry keeps its split flag and its closed and
    // open paths together.
    for (QPainterPath& o : entry.openPaths) o.translate(d.x, d.y);
    return entry;
  }
  ++computeCount_;
  entry.record = element;
  entry.tolerance = tolerance;
  entry.lines = element->worldPolylines();
  entry.bounds = element->bounds();
  entry.anyClosed = false;
  entry.path = QPainterPath();
  // A recompute clears the split paths, and getSplit rebuilds them only when they are asked for.
  entry.split = false;
  entry.closedPath = QPainterPath();
  entry.openPaths.clear();
  for (const Polyline& line : entry.lines) {
    // Empty polylines are skipped because addTo starts at the first point.
    if (line.points.empty()) continue;
    entry.anyClosed = entry.anyClosed || line.closed;
    addTo(entry.path, line);
  }
  return entry;
}

const WorldPolylineCache::Entry& WorldPolylineCache::getSplit(const ElementPtr& element) {
  const Entry& found = get(element);
  // get may have just recomputed the entry, which clears split, so the flag is checked after get.
  if (found.split) return found;
  // get gives a const reference, so the same map entry is looked up again to be filled.
  Entry& entry = entries_[element->id()];
  entry.split = true;
  for (const Polyline& line : entry.lines) {
    if (line.points.empty()) continue;
    if (line.closed) {
      addTo(entry.closedPath, line);
    } else {
      QPainterPath one;
      addTo(one, line);
      entry.openPaths.push_back(std::move(one));
    }
  }
  return entry;
}

const WorldPolylineCache::Entry* WorldPolylineCache::find(const ElementPtr& element) const {
  auto it = entries_.find(element->id());
  // An entry built for an older record of the same id counts as absent.
  if (it == entries_.end() || it->second.record != element) return nullptr;
  return &it->second;
}

void WorldPolylineCache::retain(const std::vector<ElementPtr>& elements) {
  // More entries than elements means some id must be gone, so the quick count is skipped. Example:
  // 5 elements, 5 entries, all 5 ids found: matched equals the size and nothing is erased.
  if (entries_.size() <= elements.size()) {
    // The common case of nothing removed: every cached id still has an element.
    std::size_t matched = 0;
    for (const ElementPtr& e : elements) {
      if (entries_.count(e->id())) ++matched;
    }
    if (matched == entries_.size()) return;
  }
  std::unordered_set<QString> keep;
  keep.reserve(elements.size());
  for (const ElementPtr& e : elements) keep.insert(e->id());
  std::erase_if(entries_, [&keep](const auto& item) { return !keep.count(item.first); });
}

}  // namespace orbel
