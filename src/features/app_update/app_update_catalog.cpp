/*
 * Reads the "updates" section of a JSON catalogue into per-platform lists of AppUpdateEntry. parse
 * checks nesting depth before parsing, then turns each platform's value (one object or an array of
 * objects) into entries through parseEntry, dropping the ones that fail. forChannels filters one
 * platform's entries by channel and sorts them, so callers can scan from the end for the newest.
 */
#include "features/app_update/app_update_catalog.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/json/json_depth_guard.h"
#include "core/logging/app_logger.h"
#include "core/settings/json_read.h"
#include "features/firmware/firmware_catalog_format_error.h"
#include "features/firmware/firmware_catalog_text.h"

namespace orbel {

namespace {

using Json = nlohmann::ordered_json;

// Any non-string value gives nullopt, so callers choose defaults with value_or.
std::optional<QString> stringField(const Json& object, std::string_view key) {
  const Json& value = JsonRead::field(object, key);
  if (!value.is_string()) return std::nullopt;
  return QString::fromStdString(value.get_ref<const std::string&>());
}

// An entry is kept only if "enable" is the boolean true (the string "true" is rejected), its
// version parses (a missing version is read as "latest"), and its website is non-empty. An unknown
// type is read leniently rather than rejected.
std::optional<AppUpdateEntry> parseEntry(const Json& object) {
  const Json& enable = JsonRead::field(object, "enable");
  if (!enable.is_boolean() || !enable.get<bool>()) return std::nullopt;
  const CatalogChannelType type = CatalogChannelType::parseLenient(stringField(object, "type"));
  const auto version =
      RuvaVersion::tryParse(stringField(object, "version").value_or(QStringLiteral("latest")));
  if (!version) return std::nullopt;
  const QString website = stringField(object, "website").value_or(QString());
  if (website.isEmpty()) return std::nullopt;
  return AppUpdateEntry{type.channel,
                        type.number,
                        type.channelCode(),
                        *version,
                        stringField(object, "date").value_or(QString()),
                        stringField(object, "description").value_or(QString()),
                        website,
                        stringField(object, "bin_url").value_or(QString())};
}

}  // namespace

AppUpdateCatalog AppUpdateCatalog::parse(const QString& text) {
  const std::string utf8 = text.toStdString();
  // Text that is nested too deeply is refused with a format error before Json::parse ever sees it.
  if (JsonDepthGuard::isTooDeep(utf8)) {
    throw FirmwareFormatError(QStringLiteral("配置嵌套过深（") +
                              QString::fromUtf8(JsonDepthGuard::refusal()) + QStringLiteral("）"));
  }
  // With exceptions turned off, malformed text yields a discarded value, which is not an object
  // and so raises the root-node error below.
  const Json root = Json::parse(utf8, nullptr, false);
  if (!root.is_object()) throw FirmwareFormatError(QStringLiteral("配置根节点不是对象"));
  AppUpdateCatalog catalog;
  const auto updates = root.find("updates");
  if (updates == root.end()) return catalog;
  if (!updates->is_object()) {
    AppLogger::instance().warning(QStringLiteral("[更新] updates 段不是对象，按无更新处理"));
    return catalog;
  }
  // ordered_json keeps the document's key order. A platform value that is neither an object nor an
  // array contributes no entries.
  for (const auto& [key, value] : updates->items()) {
    std::vector<AppUpdateEntry> entries;
    if (value.is_object()) {
      if (auto entry = parseEntry(value)) entries.push_back(std::move(*entry));
    } else if (value.is_array()) {
      for (const Json& item : value) {
        if (auto entry = parseEntry(item)) entries.push_back(std::move(*entry));
      }
    }
    // A platform left with no valid entries is not recorded at all.
    if (!entries.empty()) catalog.platforms.emplace_back(QString::fromStdString(key), std::move(entries));
  }
  return catalog;
}

QStringList AppUpdateCatalog::platformKeys() const {
  QStringList keys;
  for (const auto& platform : platforms) keys << platform.first;
  return keys;
}

// Every pair whose key matches contributes entries; the search does not stop at the first match.
std::vector<AppUpdateEntry> AppUpdateCatalog::forChannels(const QString& platformKey,
                                                          const QSet<QString>& channels) const {
  std::vector<AppUpdateEntry> matching;
  for (const auto& [key, entries] : platforms) {
    if (key != platformKey) continue;
    for (const AppUpdateEntry& entry : entries) {
      if (channels.contains(entry.channel)) matching.push_back(entry);
    }
  }
  // Entries are sorted by version, then by channel code, and the stable sort keeps catalogue order
  // for full ties. For example, 7.0.2 preview_5 (code 105) comes before 7.0.2 release_0 (code
  // 200).
  std::stable_sort(matching.begin(), matching.end(), [](const AppUpdateEntry& a, const AppUpdateEntry& b) {
    if (a.version != b.version) return a.version < b.version;
    return a.channelCode < b.channelCode;
  });
  return matching;
}

}  // namespace orbel
