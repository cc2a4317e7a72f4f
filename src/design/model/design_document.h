#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "design/model/design_element.h"
#include "design/model/design_group.h"
#include "design/model/shape_type.h"

namespace orbel {

// The whole design: output groups in output order, the placed elements in the order they were
// added (within a group, the drawing order), the selection in the order it was made and the
// drawing tool armed on the canvas. An immutable value; elements are shared between copies, so
// copying a document costs one pointer per element.
class DesignDocument {
 public:
  // The arguments of copyWith: an absent field keeps its value; clearDrawTool disarms the tool
  // whatever activeDrawTool says.
  struct Changes {
    std::optional<std::vector<DesignGroup>> groups;
    std::optional<std::vector<ElementPtr>> elements;
    std::optional<std::vector<QString>> selectedIds;
    std::optional<ShapeType> activeDrawTool;
    bool clearDrawTool = false;
  };

  DesignDocument() = default;
  DesignDocument(std::vector<DesignGroup> groups, std::vector<ElementPtr> elements,
                 std::vector<QString> selectedIds = {},
                 std::optional<ShapeType> activeDrawTool = std::nullopt)
      : groups_(std::move(groups)),
        elements_(std::move(elements)),
        selectedIds_(std::move(selectedIds)),
        activeDrawTool_(activeDrawTool) {}

  const std::vector<DesignGroup>& groups() const { return groups_; }
  const std::vector<ElementPtr>& elements() const { return elements_; }
  const std::vector<QString>& selectedIds() const { return selectedIds_; }
  std::optional<ShapeType> activeDrawTool() const { return activeDrawTool_; }

  DesignDocument copyWith(const Changes& changes) const;

  bool operator==(const DesignDocument& other) const;

  bool isSelected(const QString& id) const;
  // The element of the last selected id, or null when the selection is empty or that id names
  // no element.
  ElementPtr selected() const;
  // The elements of the selected ids, in selection order; ids without an element are skipped.
  std::vector<ElementPtr> selectedAll() const;
  // The union of the selected elements' non-empty bounds; absent when there are none.
  std::optional<Rect> selectionBounds() const;
  std::vector<ElementPtr> elementsOfGroup(int index) const;
  // The ids a job engraves: group by group in list order, only groups whose output is on, each
  // group's elements in document order.
  std::vector<QString> outputElementIds() const;
  // One more than the largest group index, 0 without groups.
  int nextGroupIndex() const;

  // The first element with the id, or null.
  ElementPtr elementById(const QString& id) const;
  // The first group with the index, or null.
  const DesignGroup* groupByIndex(int index) const;

 private:
  std::vector<DesignGroup> groups_;
  std::vector<ElementPtr> elements_;
  std::vector<QString> selectedIds_;
  std::optional<ShapeType> activeDrawTool_;
};

}  // namespace orbel
