#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "design/dxf/dxf_entity.h"
#include "design/io/import_file_kind.h"
#include "design/model/design_document.h"
#include "design/model/group_settings.h"
#include "design/svg/svg_document_scan.h"

namespace orbel {

enum class VectorImportFailure { unreadableFile, notSvg, svgTooLarge, svgTooComplex };

// A drawing file (DXF or SVG) read into outlines grouped by colour, with what the import notice
// needs to say: what was left out, and a unit conversion.
struct VectorImportResult {
  std::optional<VectorImportFailure> failure;
  std::vector<DxfEntity> entities;  // in millimetres, x right, y up, as the file places them
  int skippedCount = 0;
  QString skippedSummary;  // "HATCH×1, TEXT×2" (DXF types) or "image×1, text×2" (SVG kinds)
  int dxfUnitsCode = 0;    // the DXF header's unit code when the drawing was converted, else 0
  bool truncated = false;  // an SVG with more outline than can be recorded

  // The number of distinct colours (the groups an import makes).
  int colorCount() const;
};

// Reads drawings for the import and for the command-line tool. Every outcome is logged with
// the file kind's tag ("[DXF]", "[SVG]").
class VectorImport {
 public:
  static VectorImportResult readFile(const QString& path, ImportFileKind kind);
  static VectorImportResult readBytes(const QByteArray& bytes, ImportFileKind kind);

  // A document holding the outlines: one vector group per colour, in order of first use, each
  // with the given settings, one element per outline at its place in the file.
  static DesignDocument document(const std::vector<DxfEntity>& entities, const GroupSettings& settings);
};

}  // namespace orbel
