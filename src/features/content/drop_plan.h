#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "features/content/import_kind.h"

namespace orbel {

// What dropping files on the window does. A G-code file is sent on its own: when one is among
// the files, only the first G-code file goes to the sender and nothing is imported (with a note
// when other files were dropped too). Otherwise every file is taken in order by its kind.
struct DropPlan {
  std::optional<QString> gcode;
  bool gcodeOneAtATime = false;
  std::vector<std::pair<ImportKind, QString>> files;

  bool operator==(const DropPlan&) const = default;

  static DropPlan of(const QStringList& paths);
};

}  // namespace orbel
