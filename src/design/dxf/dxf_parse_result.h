#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <vector>

#include "design/dxf/dxf_entity.h"

namespace orbel {

// What a drawing gave: the usable entities in file order, and how many of each entity type
// (upper case) were passed over because they cannot be engraved as outlines.
struct DxfParseResult {
  std::vector<DxfEntity> entities;
  std::map<std::string, int> skipped;
  // The header's unit code when the drawing was converted to millimetres (0 when it was not),
  // and the millimetres per drawing unit.
  int unitsCode = 0;
  double unitScale = 1;
  // Entities left out because their layer is off or frozen.
  int hiddenCount = 0;

  bool operator==(const DxfParseResult&) const = default;

  int skippedCount() const {
    int n = 0;
    for (const auto& [name, count] : skipped) n += count;
    return n;
  }

  // "" when nothing was skipped; else "HATCH×1, TEXT×2" with the names in ascending order.
  QString skippedSummary() const {
    QStringList parts;
    for (const auto& [name, count] : skipped)
      parts << QString::fromStdString(name) + QStringLiteral("×") + QString::number(count);
    return parts.join(QStringLiteral(", "));
  }
};

}  // namespace orbel
