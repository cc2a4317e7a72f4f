/*
 * Maps file names to import kinds through one fixed table of lower-case extensions. of() looks the
 * extension up in table order, and extensions() returns a kind's row.
 */
#include "design/io/import_file_kind.h"

#include <array>
#include <utility>

namespace orbel {

namespace {

// Built once, on the first call. Each kind has one row, so extensions() matches at most one.
const std::array<std::pair<ImportFileKind, QStringList>, 4>& table() {
  static const std::array<std::pair<ImportFileKind, QStringList>, 4> kTable = {{
      {ImportFileKind::gcode,
       {QStringLiteral("nc"), QStringLiteral("gcode"), QStringLiteral("gco"), QStringLiteral("tap"),
        QStringLiteral("txt")}},
      {ImportFileKind::image,
       {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
        QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("tiff"), QStringLiteral("tif")}},
      {ImportFileKind::dxf, {QStringLiteral("dxf")}},
      {ImportFileKind::svg, {QStringLiteral("svg")}},
  }};
  return kTable;
}

}  // namespace

std::optional<ImportFileKind> ImportFileKinds::of(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  // In "name.", the dot is the last character, so there is no extension. In ".png", the dot is at
  // 0 and the name counts as png.
  if (dot < 0 || dot == fileName.size() - 1) return std::nullopt;
  // Lower-casing lets "Photo.JPG" match "jpg".
  const QString extension = fileName.mid(dot + 1).toLower();
  for (const auto& [kind, extensions] : table())
    if (extensions.contains(extension)) return kind;
  return std::nullopt;
}

const QStringList& ImportFileKinds::extensions(ImportFileKind kind) {
  for (const auto& [k, extensions] : table())
    if (k == kind) return extensions;
  static const QStringList kNone;
  return kNone;
}

}  // namespace orbel
