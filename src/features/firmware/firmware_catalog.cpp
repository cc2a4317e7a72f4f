/*
 * Turns the catalogue's JSON text into a FirmwareCatalog and answers lookups on it. parse first
 * checks nesting depth, then the root, then the firmware.bundle and firmware.bin arrays, throwing
 * FirmwareFormatError when any of them is broken. Bins are read first into a map by key, because a
 * bundle is kept only if every key it lists names an accepted bin. The field helpers turn absent
 * or wrongly typed values into none, so a bad entry is dropped instead of failing the document.
 * forDevice then filters the bundles for one board and orders them so the newest comes last.
 */
#include "features/firmware/firmware_catalog.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/json/json_depth_guard.h"
#include "core/logging/app_logger.h"
#include "core/settings/json_read.h"
#include "features/firmware/firmware_catalog_text.h"

namespace orbel {

namespace {

using Json = nlohmann::json;

// Anything but a JSON string gives none: a missing key, null, or a JSON number.
std::optional<QString> stringField(const Json& object, std::string_view key) {
  const Json& value = JsonRead::field(object, key);
  if (!value.is_string()) return std::nullopt;
  return QString::fromStdString(value.get_ref<const std::string&>());
}

// Numeric fields are stored as strings, so "26" and "0x1A" both give 26, while a JSON number 26
// gives none.
std::optional<std::uint32_t> numberField(const Json& object, std::string_view key) {
  const auto text = stringField(object, key);
  return text ? parseCatalogNumber(*text) : std::nullopt;
}

// The type is lower-cased and compared with the name of each of the three applications; any other
// text gives none.
std::optional<RuvaDeviceApp> appFromType(const std::optional<QString>& type) {
  if (!type) return std::nullopt;
  const QString lower = type->toLower();
  for (RuvaDeviceApp app : {RuvaDeviceApp::system, RuvaDeviceApp::ruva, RuvaDeviceApp::grbl}) {
    if (lower == ruvaAppName(app)) return app;
  }
  return std::nullopt;
}

// Every field is required and the URL must be non-empty; the key is built with keyFor, not read
// from the entry.
std::optional<FirmwareBin> parseBin(const Json& entry) {
  const auto app = appFromType(stringField(entry, "fw_type"));
  if (!app) return std::nullopt;
  const auto version = stringField(entry, "fw_version");
  const auto fwVersion = version ? RuvaVersion::tryParse(*version) : std::nullopt;
  if (!fwVersion) return std::nullopt;
  const QString url = stringField(entry, "bin_url").value_or(QString());
  if (url.isEmpty()) return std::nullopt;
  const auto crc = numberField(entry, "bin_crc");
  const auto checkCode = numberField(entry, "bin_check_code");
  const auto flashAddr = numberField(entry, "bin_flash_addr");
  if (!crc || !checkCode || !flashAddr) return std::nullopt;
  return FirmwareBin{
      *app, *fwVersion, url, *crc, *checkCode, *flashAddr, FirmwareBin::keyFor(*app, *fwVersion)};
}

std::optional<FirmwareBundle> parseBundle(const Json& entry, const std::map<QString, FirmwareBin>& bins) {
  const Json& enable = JsonRead::field(entry, "enable");
  // Only a real JSON true enables a bundle; a missing field or the string "true" skips it.
  if (!enable.is_boolean() || !enable.get<bool>()) return std::nullopt;
  const auto bundleType = stringField(entry, "bundle_type");
  const auto type = bundleType ? CatalogChannelType::parseStrict(*bundleType) : std::nullopt;
  if (!type) return std::nullopt;
  const auto versionText = stringField(entry, "bundle_version");
  const auto version = versionText ? RuvaVersion::tryParse(*versionText) : std::nullopt;
  if (!version) return std::nullopt;
  const auto hwText = stringField(entry, "hw_supported");
  const auto hw = hwText ? FirmwareVersionRange::parse(*hwText) : std::nullopt;
  if (!hw) return std::nullopt;
  const auto modelText = stringField(entry, "model_supported");
  const auto models = modelText ? FirmwareModelSet::parse(*modelText) : std::nullopt;
  if (!models) return std::nullopt;

  QStringList keys;
  // The key list is split on commas, and each item is trimmed with empty items dropped, so
  // "system_v1, grbl_v2," yields two keys.
  for (const QString& item : stringField(entry, "fw_bundle").value_or(QString()).split(QLatin1Char(','))) {
    const QString key = item.trimmed();
    if (!key.isEmpty()) keys << key;
  }
  if (keys.isEmpty()) return std::nullopt;
  bool hasSystem = false;
  bool hasGrbl = false;
  // One unknown key rejects the whole bundle; the same pass records whether a system and a grbl
  // image are present.
  for (const QString& key : keys) {
    const auto it = bins.find(key);
    if (it == bins.end()) return std::nullopt;
    hasSystem = hasSystem || it->second.app == RuvaDeviceApp::system;
    hasGrbl = hasGrbl || it->second.app == RuvaDeviceApp::grbl;
  }
  // A bundle needs at least one system image and one grbl image; a ruva image is optional.
  if (!hasSystem || !hasGrbl) return std::nullopt;

  // bundleType keeps the raw catalogue text, while channel, number and code come from the strict
  // parse.
  return FirmwareBundle{*bundleType,
                        type->channel,
                        type->number,
                        type->channelCode(),
                        *version,
                        keys,
                        *hw,
                        *models,
                        stringField(entry, "release_date").value_or(QString()),
                        stringField(entry, "release_note").value_or(QString()),
                        stringField(entry, "comment").value_or(QString())};
}

}  // namespace

FirmwareCatalog FirmwareCatalog::parse(const QString& text) {
  const std::string utf8 = text.toStdString();
  // The depth check runs on the raw text before the parser sees it.
  if (JsonDepthGuard::isTooDeep(utf8)) {
    throw FirmwareFormatError(QStringLiteral("固件配置嵌套过深（") +
                              QString::fromUtf8(JsonDepthGuard::refusal()) + QStringLiteral("）"));
  }
  // Without exceptions: text that is no JSON at all is a discarded value, not an object.
  const Json root = Json::parse(utf8, nullptr, false);
  if (!root.is_object()) throw FirmwareFormatError(QStringLiteral("固件配置根节点不是对象"));
  const Json& firmware = JsonRead::field(root, "firmware");
  if (!firmware.is_object()) throw FirmwareFormatError(QStringLiteral("固件配置缺少 firmware 节点"));
  const Json& bundleList = JsonRead::field(firmware, "bundle");
  const Json& binList = JsonRead::field(firmware, "bin");
  if (!bundleList.is_array() || !binList.is_array()) {
    throw FirmwareFormatError(QStringLiteral("固件配置缺少 firmware.bundle / firmware.bin"));
  }

  FirmwareCatalog catalog;
  for (const Json& entry : binList) {
    // If two bins share a key, the later entry replaces the earlier one.
    if (auto bin = parseBin(entry)) catalog.bins.insert_or_assign(bin->key, std::move(*bin));
  }
  int skipped = 0;
  for (const Json& entry : bundleList) {
    // Bundles are checked against the finished bin map, and each rejected bundle counts as
    // skipped.
    if (auto bundle = parseBundle(entry, catalog.bins)) {
      catalog.bundles.push_back(std::move(*bundle));
    } else {
      ++skipped;
    }
  }
  if (skipped > 0) {
    AppLogger::instance().info(QStringLiteral("[固件] 配置里有 ") + QString::number(skipped) +
                               QStringLiteral(" 个固件包被跳过（未启用 / 字段缺失或无法解析）"));
  }
  return catalog;
}

std::vector<FirmwareBundle> FirmwareCatalog::forDevice(const QSet<QString>& channels,
                                                       const RuvaVersion& hardwareVersion,
                                                       std::uint32_t modelCode) const {
  std::vector<FirmwareBundle> matching;
  for (const FirmwareBundle& bundle : bundles) {
    // Bundles are copied, and both the channel and the board's hardware version and model code
    // must match.
    if (channels.contains(bundle.channel) && bundle.supports(hardwareVersion, modelCode)) {
      matching.push_back(bundle);
    }
  }
  // Ordered by version, then by channel code. For example, version 1.2 on preview_0 (code 100)
  // sorts before 1.2 on release_0 (code 200), so release ends up last. stable_sort keeps document
  // order for full ties.
  std::stable_sort(matching.begin(), matching.end(), [](const FirmwareBundle& a, const FirmwareBundle& b) {
    if (a.bundleVersion != b.bundleVersion) return a.bundleVersion < b.bundleVersion;
    return a.channelCode < b.channelCode;
  });
  return matching;
}

const FirmwareBin* FirmwareCatalog::bin(const QString& key) const {
  const auto it = bins.find(key);
  // The pointer points into the map and stays valid only while the catalogue is neither changed
  // nor destroyed.
  return it == bins.end() ? nullptr : &it->second;
}

}  // namespace orbel
