#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orbel {

// What an outside file is to the import, by the lower-case text after the last "." of its name.
enum class ImportFileKind { gcode, image, dxf, svg };

class ImportFileKinds {
 public:
  // Nothing without an extension (no ".", or "." as the last character) or for one not listed.
  static std::optional<ImportFileKind> of(const QString& fileName);
  // The extensions of a kind, lower case, as a file dialog filter wants them.
  static const QStringList& extensions(ImportFileKind kind);
  // Kinds read into vector elements (drawings).
  static bool isDrawing(ImportFileKind kind) {
    return kind == ImportFileKind::dxf || kind == ImportFileKind::svg;
  }
};

}  // namespace orbel
