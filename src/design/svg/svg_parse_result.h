#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "design/dxf/dxf_entity.h"
#include "design/svg/svg_document_scan.h"

namespace orbel {

// What an SVG document gave: its outlines in millimetres (x right, y up), grouped by colour like
// a drawing's entities, and what it holds that does not become outlines, by kind. A refused
// document has a refusal and nothing else.
struct SvgParseResult {
  std::optional<SvgRefusal> refusal;
  std::vector<DxfEntity> entities;
  std::map<std::string, int> notImported;
  // Shapes beyond the outline limit were left out.
  bool truncated = false;

  int notImportedCount() const {
    int n = 0;
    for (const auto& [kind, count] : notImported) n += count;
    return n;
  }
  // "" when everything was imported; else "gradient×1, text×2" with the kinds in ascending order.
  QString notImportedSummary() const {
    QStringList parts;
    for (const auto& [kind, count] : notImported)
      parts << QString::fromStdString(kind) + QStringLiteral("×") + QString::number(count);
    return parts.join(QStringLiteral(", "));
  }
};

}  // namespace orbel
