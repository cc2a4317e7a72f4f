/*
 * Upgrades a decoded settings object to the current format before it is read. A non-object becomes
 * an empty object, and format 1's log fields are folded into one verbose switch. A newer format
 * only draws a warning, and the version field is overwritten with the current one in every case.
 */
#include "core/settings/settings_migrations.h"

#include <nlohmann/json.hpp>

#include "core/logging/app_logger.h"
#include "core/settings/json_read.h"

namespace orbel {

nlohmann::ordered_json SettingsMigrations::apply(nlohmann::ordered_json root) {
  if (!root.is_object()) root = nlohmann::ordered_json::object();
  const int version = JsonRead::i(JsonRead::field(root, "schemaVersion"), 1);

  if (version < 2) {
    // Format 1 had a log level and an on/off switch; only "debug" meant verbose.
    nlohmann::ordered_json logLevel;
    if (auto it = root.find("logLevel"); it != root.end()) {
      logLevel = std::move(*it);
      root.erase(it);
    }
    root.erase("logEnabled");
    // A verboseLogging already in the file wins; otherwise {"logLevel":"debug"} gives true, and
    // "info" or no level gives false.
    if (JsonRead::field(root, "verboseLogging").is_null()) {
      root["verboseLogging"] = logLevel.is_string() && logLevel.get_ref<const std::string&>() == "debug";
    }
    AppLogger::instance().info(QStringLiteral("[设置] 已从格式版本 ") + QString::number(version) +
                               QStringLiteral(" 迁移到 ") + QString::number(kCurrentVersion));
  }

  if (version > kCurrentVersion) {
    AppLogger::instance().warning(QStringLiteral("[设置] 文件格式版本 ") + QString::number(version) +
                                  QStringLiteral(" 高于本版 ") + QString::number(kCurrentVersion) +
                                  QStringLiteral("，按当前格式尽力解析"));
  }

  root["schemaVersion"] = kCurrentVersion;
  return root;
}

}  // namespace orbel
