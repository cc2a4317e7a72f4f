#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "design/model/design_document.h"
#include "design/model/left_out_element.h"

namespace orbel {

// What reading a design file gave: the design and how much of the file could not be used.
struct DesignFileRead {
  DesignDocument document;
  int skippedGroups = 0;    // entries that are not groups, or repeat an index
  int skippedElements = 0;  // entries left out: unknown kind, unreadable picture, no suitable group
  std::vector<LeftOutElement> leftOut;  // each of them with its reason
  bool newerSchema = false;  // written by a later version of the program; read as far as understood

  bool operator==(const DesignFileRead&) const = default;
};

// The design file ("*.orbel"): UTF-8 JSON with two-space indentation, "schemaVersion" first, then
// the groups with all their settings and every element with all its data (docs/design-file.md).
// A missing field takes its default and an unknown key is ignored, so older and newer files
// open; a value of the wrong type refuses the whole file, naming the key and the group or element,
// rather than putting a default in its place. An element that cannot be used is left out and
// reported with its reason. The selection and the armed drawing tool are not part of the file.
class DesignFile {
 public:
  static constexpr int kSchemaVersion = 1;
  static constexpr const char* kExtension = "orbel";

  static nlohmann::ordered_json toJson(const DesignDocument& document);
  static QByteArray encode(const DesignDocument& document);
  // Throws DesignFileError (notJson, notADesign, wrongType).
  static DesignFileRead decode(const QByteArray& bytes);

  // Throws DesignFileError (unreadable, notJson, notADesign, wrongType).
  static DesignFileRead load(const QString& path);
  // Writes "<path>.tmp", flushes it to disk and moves it over the file in one step, so the file
  // is either the old design or the new one. Throws DesignFileError (writeFailed).
  static void save(const QString& path, const DesignDocument& document);
};

}  // namespace orbel
