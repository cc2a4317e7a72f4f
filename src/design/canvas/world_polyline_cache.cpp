#include "design/canvas/world_polyline_cache.h"

#include <unordered_set>

#include "design/geometry/curve_tolerance.h"

namespace orbel {

const WorldPolylineCache::Entry& WorldPolylineCache::get(const ElementPtr& element) {
  const double tolerance = CurveTolerance::mm();
  Entry& entry = entries_[element->id()];
  if (entry.record == element && entry.tolerance == tolerance) return entry;
  ++computeCount_;
  entry.record = element;
  entry.tolerance = tolerance;
  entry.lines = element->worldPolylines();
  entry.bounds = element->bounds();
  entry.anyClosed = false;
  entry.path = QPainterPath();
  entry.closedPath = QPainterPath();
  entry.openPaths.clear();
  for (const Polyline& line : entry.lines) {
    if (line.points.empty()) continue;
    entry.anyClosed = entry.anyClosed || line.closed;
    QPainterPath one;
    one.moveTo(line.points.front().x, line.points.front().y);
    for (std::size_t i = 1; i < line.points.size(); ++i) one.lineTo(line.points[i].x, line.points[i].y);
    if (line.closed) {
      one.closeSubpath();
      entry.closedPath.addPath(one);
    } else {
      entry.openPaths.push_back(one);
    }
    entry.path.addPath(one);
  }
  return entry;
}

const WorldPolylineCache::Entry* WorldPolylineCache::find(const ElementPtr& element) const {
  auto it = entries_.find(element->id());
  if (it == entries_.end() || it->second.record != element) return nullptr;
  return &it->second;
}

void WorldPolylineCache::retain(const std::vector<ElementPtr>& elements) {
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
