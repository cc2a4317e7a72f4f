#pragma once

#include <QString>
#include <vector>

#include "design/model/design_group.h"

namespace orbel {

class DesignDocument;

// The open contours inside groups set to fill: they cannot be hatched and are cut as strokes,
// so the start-job flow asks the user about them first.
struct OpenContourReport {
  struct Entry {
    int count = 0;
    QString name;  // the group's stored name

    bool operator==(const Entry&) const = default;
  };

  std::vector<Entry> entries;       // one per affected group, in document order
  std::vector<DesignGroup> groups;  // those groups

  bool operator==(const OpenContourReport&) const = default;

  // Counts, per output vector group with fill on, the open local outlines of at least two points.
  static OpenContourReport of(const DesignDocument& document);

  int total() const;
  // The group names joined with "、".
  QString names() const;
};

}  // namespace orbel
