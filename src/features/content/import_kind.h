#pragma once

#include <QString>
#include <QStringList>
#include <span>

namespace orbel {

// What a file brought into the program is, by its extension. A kind is handled by exactly one
// importer; adding a format means adding a row to the table and a handler for its kind.
enum class ImportKind { none, gcode, image, dxf, svg, design };

struct ImportKindRow {
  ImportKind kind;
  QStringList extensions;  // lower case, without the dot
};

// The rows the program knows, in the order they are tried.
std::span<const ImportKindRow> importKindTable();

// The lower-case text after the last "." of the file name; empty when there is no "." or it is
// the last character. Folders in the path are ignored.
QString fileExtension(const QString& path);

// The kind of a file by its extension; none when no row has it.
ImportKind importKindOf(const QString& path);

// The extensions of one kind, for file dialogs.
QStringList extensionsOf(ImportKind kind);

}  // namespace orbel
