#include "design/gcode/hatch_edge_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

void HatchEdgeTable::admit(double u) {
  // Edges the sweep has just reached; those it has already passed entirely never become active.
  constexpr double kUnknown = std::numeric_limits<double>::infinity();
  if (descending_) {
    while (next_ < edges_.size() && edges_[next_].hi > u) {
      if (edges_[next_].lo <= u) active_.push_back({kUnknown, next_});
      ++next_;
    }
  } else {
    while (next_ < edges_.size() && edges_[next_].lo <= u) {
      if (u < edges_[next_].hi) active_.push_back({kUnknown, next_});
      ++next_;
    }
  }
}

void HatchEdgeTable::restart() {
  next_ = 0;
  active_.clear();
}

std::size_t HatchEdgeTable::countAt(double u) {
  admit(u);
  std::size_t kept = 0;
  for (const Active& a : active_) {
    const Entry& entry = edges_[a.index];
    if (entry.lo <= u && u < entry.hi) active_[kept++] = a;
  }
  active_.resize(kept);
  return kept;
}

void HatchEdgeTable::crossingsAt(double u, std::vector<double>& out) {
  out.clear();
  const std::size_t before = active_.size();
  admit(u);
  std::size_t kept = 0;
  std::size_t oldKept = 0;  // of the edges active before this line
  for (std::size_t i = 0; i < active_.size(); ++i) {
    const Active a = active_[i];
    const Entry& entry = edges_[a.index];
    if (!(entry.lo <= u && u < entry.hi)) continue;  // left behind by the sweep for good
    if (i < before) ++oldKept;
    const Edge& e = entry.edge;
    const double v = e.av + (u - e.au) / (e.bu - e.au) * (e.bv - e.av);
    // Only finite numbers are coordinates; the others sort last and are left out below.
    active_[kept++] = {std::isnan(v) ? std::numeric_limits<double>::infinity() : v, a.index};
  }
  active_.resize(kept);
  sortActive(oldKept);
  for (const Active& a : active_) {
    if (std::isfinite(a.v)) out.push_back(a.v);
  }
}

void HatchEdgeTable::sortActive(std::size_t oldCount) {
  const auto byV = [](const Active& a, const Active& b) { return a.v < b.v; };
  // The edges carried over from the last line: insertion sort is close to one pass when their
  // order is what that line left. Edges that cross each other (overlapping contours) can undo
  // that; past a budget of moves a full sort takes over so no line costs more than a sort.
  std::size_t budget = 8 * oldCount + 64;
  for (std::size_t i = 1; i < oldCount; ++i) {
    const Active x = active_[i];
    std::size_t j = i;
    while (j > 0 && x.v < active_[j - 1].v) {
      active_[j] = active_[j - 1];
      --j;
    }
    active_[j] = x;
    const std::size_t moved = i - j;
    if (moved > budget) {
      std::sort(active_.begin(), active_.begin() + std::ptrdiff_t(oldCount), byV);
      break;
    }
    budget -= moved;
  }
  // The edges reached on this line, sorted on their own and merged in.
  if (oldCount == active_.size()) return;
  const auto newFirst = active_.begin() + std::ptrdiff_t(oldCount);
  std::sort(newFirst, active_.end(), byV);
  if (oldCount == 0) return;
  merged_.resize(active_.size());
  std::merge(active_.begin(), newFirst, newFirst, active_.end(), merged_.begin(), byV);
  active_.swap(merged_);
}

}  // namespace orbel
