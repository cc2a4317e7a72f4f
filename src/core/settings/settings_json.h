#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "core/settings/settings_state.h"

namespace orbel {

// The settings file format: one JSON object, keys in a fixed order, written with two-space
// indentation, and read tolerantly field by field.
class SettingsJson {
 public:
  // Reads a (migrated) top-level object. Every missing, null or ill-typed field takes its
  // default; an unsupported locale is logged and dropped. Never throws.
  static SettingsState read(const nlohmann::ordered_json& root);

  // The object as written, "schemaVersion" first.
  static nlohmann::ordered_json toJson(const SettingsState& state);
  // The file's text: UTF-8, two-space indentation.
  static QByteArray encode(const SettingsState& state);

  // The whole way from the file's bytes to a state: decode, check the top level, migrate, read.
  // A file that cannot be a settings file (broken JSON, nesting deeper than the format has, a
  // top level that is not an object) gives none with a warning; a good file logs
  // "[设置] 已读取 " + path. Bad fields of a readable file take their defaults. Never throws.
  static std::optional<SettingsState> tryDecodeFile(const QByteArray& bytes, const QString& path);
  // The same, with the defaults for a file that cannot be read.
  static SettingsState decodeFile(const QByteArray& bytes, const QString& path);
};

}  // namespace orbel
