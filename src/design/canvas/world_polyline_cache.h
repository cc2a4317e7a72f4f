#pragma once

#include <QHash>
#include <QPainterPath>
#include <QString>
#include <unordered_map>
#include <vector>

#include "design/model/design_document.h"

namespace orbel {

// The world outlines of the elements, computed once per element record and curve tolerance:
// every edit makes a new record, so an entry is valid only for the very same instance. The
// painter draws from the cached paths and the hit index tests against the cached polylines, so
// a pan, a zoom or a drag of other elements never flattens an outline again, and a record that
// differs from the cached one only by its position (a drag, a nudge) moves the cached outline
// instead of flattening it anew.
class WorldPolylineCache {
 public:
  struct Entry {
    ElementPtr record;
    double tolerance = 0;
    std::vector<Polyline> lines;
    Rect bounds;
    bool anyClosed = false;
    // All polylines as one world path (closed ones as closed sub-paths).
    QPainterPath path;
    // Split into the closed and the open ones, for filled groups; made by getSplit() only.
    bool split = false;
    QPainterPath closedPath;
    std::vector<QPainterPath> openPaths;
  };

  // The entry of the element, recomputed when the record or the tolerance changed.
  const Entry& get(const ElementPtr& element);
  // The same, with closedPath and openPaths made.
  const Entry& getSplit(const ElementPtr& element);
  // Drops the entries of every id not in the list.
  void retain(const std::vector<ElementPtr>& elements);
  // The entry already computed for this very record, or null.
  const Entry* find(const ElementPtr& element) const;

  std::size_t size() const { return entries_.size(); }
  // How many outlines have been computed since the cache was made (for tests).
  std::size_t computeCount() const { return computeCount_; }

 private:
  std::unordered_map<QString, Entry> entries_;
  std::size_t computeCount_ = 0;
};

}  // namespace orbel
