/*
 * Implements DesignDocument's queries and its one way of changing it: copyWith builds a new value
 * from Changes. Lookups scan the vectors in order and return the first match.
 */
#include "design/model/design_document.h"

#include <QHash>
#include <algorithm>
#include <unordered_map>

namespace orbel {

// A given activeDrawTool replaces the current one, an absent one keeps it, and clearDrawTool
// overrides both.
DesignDocument DesignDocument::copyWith(const Changes& c) const {
  std::optional<ShapeType> tool = c.activeDrawTool ? c.activeDrawTool : activeDrawTool_;
  if (c.clearDrawTool) tool.reset();
  return DesignDocument(c.groups.value_or(groups_), c.elements.value_or(elements_),
                        c.selectedIds.value_or(selectedIds_), tool);
}

// Elements are compared pair by pair in order, so the same elements in another order make the
// documents unequal.
bool DesignDocument::operator==(const DesignDocument& o) const {
  if (activeDrawTool_ != o.activeDrawTool_ || groups_ != o.groups_ || selectedIds_ != o.selectedIds_ ||
      elements_.size() != o.elements_.size()) {
    return false;
  }
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    if (!sameElement(elements_[i], o.elements_[i])) return false;
  }
  return true;
}

bool DesignDocument::isSelected(const QString& id) const {
  return std::find(selectedIds_.begin(), selectedIds_.end(), id) != selectedIds_.end();
}

ElementPtr DesignDocument::elementById(const QString& id) const {
  for (const ElementPtr& e : elements_) {
    if (e->id() == id) return e;
  }
  return nullptr;
}

const DesignGroup* DesignDocument::groupByIndex(int index) const {
  for (const DesignGroup& g : groups_) {
    if (g.index == index) return &g;
  }
  return nullptr;
}

// The last id in selectedIds is the most recent selection.
ElementPtr DesignDocument::selected() const {
  if (selectedIds_.empty()) return nullptr;
  return elementById(selectedIds_.back());
}

std::vector<ElementPtr> DesignDocument::selectedAll() const {
  std::vector<ElementPtr> out;
  if (selectedIds_.empty()) return out;
  // One pass over the elements: a marquee may select thousands of them.
  std::unordered_map<QString, ElementPtr> firstById;
  firstById.reserve(selectedIds_.size());
  for (const QString& id : selectedIds_) firstById.emplace(id, nullptr);
  for (const ElementPtr& e : elements_) {
    auto it = firstById.find(e->id());
    if (it != firstById.end() && !it->second) it->second = e;
  }
  out.reserve(selectedIds_.size());
  for (const QString& id : selectedIds_) {
    // operator[] finds an existing entry here and never inserts. Ids that matched no element stay
    // null and are skipped.
    if (const ElementPtr& e = firstById[id]) out.push_back(e);
  }
  return out;
}

std::optional<Rect> DesignDocument::selectionBounds() const {
  return unionBounds(selectedAll());
}

std::vector<ElementPtr> DesignDocument::elementsOfGroup(int index) const {
  std::vector<ElementPtr> out;
  for (const ElementPtr& e : elements_) {
    if (e->groupIndex() == index) out.push_back(e);
  }
  return out;
}

// Scans every element once for each group whose output is on.
std::vector<QString> DesignDocument::outputElementIds() const {
  std::vector<QString> out;
  for (const DesignGroup& g : groups_) {
    if (!g.settings.output) continue;
    for (const ElementPtr& e : elements_) {
      if (e->groupIndex() == g.index) out.push_back(e->id());
    }
  }
  return out;
}

// Starts from the first group's index rather than from 0, so all-negative indexes still give their
// largest plus one. Indexes 2, 5 and 3 give 6.
int DesignDocument::nextGroupIndex() const {
  if (groups_.empty()) return 0;
  int largest = groups_.front().index;
  for (const DesignGroup& g : groups_) largest = std::max(largest, g.index);
  return largest + 1;
}

}  // namespace orbel
