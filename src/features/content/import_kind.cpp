/*
 * Maps file extensions to import kinds through one table built on first use; every lookup scans
 * its rows in order and takes the first match.
 */
#include "features/content/import_kind.h"

#include <QFileInfo>
#include <array>

namespace orbel {

// The function-local static is built once, even with callers on several threads, and the span
// returned stays valid for the program's life.
std::span<const ImportKindRow> importKindTable() {
  static const std::array<ImportKindRow, 5> rows{{
      {ImportKind::gcode,
       {QStringLiteral("nc"), QStringLiteral("gcode"), QStringLiteral("gco"), QStringLiteral("tap"),
        QStringLiteral("txt")}},
      {ImportKind::image,
       {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
        QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("tiff"), QStringLiteral("tif")}},
      {ImportKind::dxf, {QStringLiteral("dxf")}},
      {ImportKind::svg, {QStringLiteral("svg")}},
      {ImportKind::design, {QStringLiteral("orbel")}},
  }};
  return rows;
}

// Only the file name is looked at: "a/b.tar.GZ" gives "gz", "notes." and "/dir.v2/file" give "",
// and ".hidden" gives "hidden".
QString fileExtension(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot == name.size() - 1) return {};
  return name.mid(dot + 1).toLower();
}

ImportKind importKindOf(const QString& path) {
  const QString ext = fileExtension(path);
  if (ext.isEmpty()) return ImportKind::none;
  for (const ImportKindRow& row : importKindTable()) {
    // The comparison is case-sensitive, which works because the extension is already lower case,
    // like the table.
    if (row.extensions.contains(ext)) return row.kind;
  }
  return ImportKind::none;
}

// A kind without a row, such as none, gives an empty list.
QStringList extensionsOf(ImportKind kind) {
  for (const ImportKindRow& row : importKindTable()) {
    if (row.kind == kind) return row.extensions;
  }
  return {};
}

}  // namespace orbel
