#pragma once

#include <QString>
#include <vector>

namespace orbel {

// The open project: where it is saved (empty until it is), whether the design has changed since
// it was saved or opened, and the recently used project files, newest first.
struct ProjectState {
  QString path;
  bool dirty = false;
  std::vector<QString> recent;

  bool operator==(const ProjectState&) const = default;
};

}  // namespace orbel
