#include "design/gcode/hatch_edge_table.h"

#include <algorithm>
#include <cmath>

namespace orbel {

HatchEdgeTable::HatchEdgeTable(std::vector<Edge> edges, bool descending) : descending_(descending) {
  edges_.reserve(edges.size());
  for (const Edge& e : edges) {
    // An edge along the scan lines is never crossed.
    if (e.au == e.bu) continue;
    edges_.push_back({e, std::min(e.au, e.bu), std::max(e.au, e.bu)});
  }
  // Stable, so edges reached together keep their drawing order (their crossings are sorted
  // anyway; this only keeps runs repeatable).
  if (descending_) {
    std::stable_sort(edges_.begin(), edges_.end(),
                     [](const Entry& a, const Entry& b) { return a.hi > b.hi; });
  } else {
    std::stable_sort(edges_.begin(), edges_.end(),
                     [](const Entry& a, const Entry& b) { return a.lo < b.lo; });
  }
}

void HatchEdgeTable::crossingsAt(double u, std::vector<double>& out) {
  out.clear();
  // Edges the sweep has just reached; those it has already passed entirely never become active.
  if (descending_) {
    while (next_ < edges_.size() && edges_[next_].hi > u) {
      if (edges_[next_].lo <= u) active_.push_back(next_);
      ++next_;
    }
  } else {
    while (next_ < edges_.size() && edges_[next_].lo <= u) {
      if (u < edges_[next_].hi) active_.push_back(next_);
      ++next_;
    }
  }
  std::size_t kept = 0;
  for (const std::size_t index : active_) {
    const Entry& entry = edges_[index];
    if (!(entry.lo <= u && u < entry.hi)) continue;  // left behind by the sweep for good
    active_[kept++] = index;
    const Edge& e = entry.edge;
    const double v = e.av + (u - e.au) / (e.bu - e.au) * (e.bv - e.av);
    // Only finite numbers are coordinates (and only they can be sorted).
    if (std::isfinite(v)) out.push_back(v);
  }
  active_.resize(kept);
  std::sort(out.begin(), out.end());
}

}  // namespace orbel
