/*
 * Converts settings between SettingsState and the JSON settings file. Decoding rejects text nested
 * too deeply, parses it, requires an object at the top, runs SettingsMigrations::apply and reads
 * each field through JsonRead, so that a bad field falls back to its own default. A failure before
 * the read logs a warning and yields nothing, and decodeFile turns that into default settings.
 * Encoding writes every field plus schemaVersion, in a fixed key order through ordered_json, and
 * dumps the result indented.
 */
#include "core/settings/settings_json.h"

#include <nlohmann/json.hpp>

#include "core/json/json_depth_guard.h"
#include "core/locale/locale_resolver.h"
#include "core/logging/app_logger.h"
#include "core/settings/json_read.h"
#include "core/settings/settings_migrations.h"

namespace orbel {

using Json = nlohmann::ordered_json;

namespace {

// Short alias for JsonRead::field: an absent key or a non-object gives a shared null, so the
// readers below never throw on missing parts.
const Json& at(const Json& object, std::string_view key) {
  return JsonRead::field(object, key);
}

std::string utf8(const QString& text) {
  // QString::toStdString yields UTF-8, the encoding nlohmann::json expects for strings.
  return text.toStdString();
}

// Only an exact supported code is taken; any other non-empty text is logged and followed by
// the system language.
std::optional<QString> readLocale(const Json& value) {
  // A non-string or an empty string means following the system with no warning; only unknown
  // non-empty codes are logged.
  if (!value.is_string()) return std::nullopt;
  const QString code = JsonRead::s(value, QString());
  if (code.isEmpty()) return std::nullopt;
  if (supportedLocales().contains(code)) return code;
  AppLogger::instance().warning(QStringLiteral("[设置] 不支持的语言 \"") + code +
                                QStringLiteral("\"，改为跟随系统"));
  return std::nullopt;
}

std::optional<WindowPlacement> readWindow(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const double w = JsonRead::d(at(value, "w"), 0.0);
  const double h = JsonRead::d(at(value, "h"), 0.0);
  // Width and height must be positive. A missing one reads as 0.0 and drops the whole frame, while
  // a missing x or y just reads as 0.0.
  if (!(w > 0.0) || !(h > 0.0)) return std::nullopt;
  const double x = JsonRead::d(at(value, "x"), 0.0);
  const double y = JsonRead::d(at(value, "y"), 0.0);
  // Stored as origin and size, held as edges: x 10, y 20, w 800, h 600 give left 10, top 20, right
  // 810, bottom 620.
  WindowPlacement placement{x, y, x + w, y + h, JsonRead::b(at(value, "maximized"), false)};
  // A frame whose edges overflow, or whose size is lost to rounding at huge coordinates, could
  // not be written back as it was read; such a frame is not kept.
  if (!std::isfinite(placement.right) || !std::isfinite(placement.bottom) || !(placement.width() > 0.0) ||
      !(placement.height() > 0.0)) {
    // For example, x = 1e17 and w = 1 give a right edge of 1e17 in double, equal to the left, so
    // the frame is dropped.
    return std::nullopt;
  }
  return placement;
}

ParkingLocation readParking(const Json& value) {
  // map turns a missing or non-object value into an empty object, so every field then takes its
  // value from a default-constructed ParkingLocation.
  const Json& object = JsonRead::map(value);
  const ParkingLocation defaults;
  // The anchor name must match exactly, case included: "Center" falls back to the default,
  // topLeft.
  return {JsonRead::enumByName(at(object, "anchor"), kParkingAnchorNames, defaults.anchor),
          JsonRead::d(at(object, "x"), defaults.x), JsonRead::d(at(object, "y"), defaults.y)};
}

TextDefaults readTextDefaults(const Json& value) {
  const Json& object = JsonRead::map(value);
  const TextDefaults defaults;
  return {JsonRead::s(at(object, "family"), defaults.family),
          JsonRead::s(at(object, "style"), defaults.style),
          JsonRead::d(at(object, "heightMm"), defaults.heightMm),
          JsonRead::d(at(object, "lineSpacing"), defaults.lineSpacing),
          JsonRead::d(at(object, "charSpacing"), defaults.charSpacing),
          JsonRead::b(at(object, "fill"), defaults.fill)};
}

JogPreviewDefaults readJogPreview(const Json& value) {
  const Json& object = JsonRead::map(value);
  const JogPreviewDefaults defaults;
  // Aggregate initialisation fills the members in declaration order, so this list must keep
  // JogPreviewDefaults' order: step, loops, feed, power, direction, manual step.
  return {JsonRead::d(at(object, "stepMm"), defaults.stepMm),
          JsonRead::i(at(object, "loops"), defaults.loops),
          JsonRead::d(at(object, "feedMmPerMin"), defaults.feedMmPerMin),
          JsonRead::d(at(object, "powerPct"), defaults.powerPct),
          JsonRead::b(at(object, "clockwise"), defaults.clockwise),
          JsonRead::d(at(object, "manualStepMm"), defaults.manualStepMm)};
}

// Port name to rate; entries of the wrong type are skipped (copyWith drops odd rates).
std::map<QString, int> readSerialBaudRates(const Json& value) {
  std::map<QString, int> rates;
  const Json& object = JsonRead::map(value);
  for (auto it = object.begin(); it != object.end(); ++it) {
    // Any number truncates to an int, so 115200.0 and 115200 both give 115200; strings, booleans
    // and null read as 0.
    const int baud = JsonRead::i(it.value(), 0);
    // Zero and negative values, including every skipped type, are left out of the map.
    if (baud > 0) rates[QString::fromStdString(it.key())] = baud;
  }
  return rates;
}

}  // namespace

SettingsState SettingsJson::read(const Json& root) {
  // d supplies the fallback for each scalar field, so one bad field does not discard the others.
  const SettingsState d;
  const std::optional<QString> locale = readLocale(at(root, "locale"));
  // clearLocale is set when no usable locale was read, the same pair setLocale sends, so an absent
  // or rejected code means following the system.
  SettingsState::Changes c{
      .locale = locale,
      .unitSystem = JsonRead::enumByName(at(root, "unitSystem"), kUnitSystemNames, d.unitSystem()),
      .verboseLogging = JsonRead::b(at(root, "verboseLogging"), d.verboseLogging()),
      .parking = readParking(at(root, "parking")),
      .window = readWindow(at(root, "window")),
      .textDefaults = readTextDefaults(at(root, "textDefaults")),
      .jogPreview = readJogPreview(at(root, "jogPreview")),
      .curveToleranceMm = JsonRead::d(at(root, "curveToleranceMm"), d.curveToleranceMm()),
      .dialogMaximized = JsonRead::b(at(root, "dialogMaximized"), d.dialogMaximized()),
      .themeMode = JsonRead::enumByName(at(root, "themeMode"), kThemeModeNames, d.themeMode()),
      .flowVerifyOnWrite = JsonRead::b(at(root, "flowVerifyOnWrite"), d.flowVerifyOnWrite()),
      .flowWorkWhileWriting = JsonRead::b(at(root, "flowWorkWhileWriting"), d.flowWorkWhileWriting()),
      .flowRateLimitEnabled = JsonRead::b(at(root, "flowRateLimitEnabled"), d.flowRateLimitEnabled()),
      .flowRateLimitKbps = JsonRead::i(at(root, "flowRateLimitKbps"), d.flowRateLimitKbps()),
      .firmwareEraseEeprom = JsonRead::b(at(root, "firmwareEraseEeprom"), d.firmwareEraseEeprom()),
      .confirmBeforeStart = JsonRead::b(at(root, "confirmBeforeStart"), d.confirmBeforeStart()),
      .ignoredFirmware = JsonRead::s(at(root, "ignoredFirmware"), d.ignoredFirmware()),
      .ignoredAppUpdate = JsonRead::s(at(root, "ignoredAppUpdate"), d.ignoredAppUpdate()),
      .toolStripPinned = JsonRead::b(at(root, "toolStripPinned"), d.toolStripPinned()),
      .serialBaudRates = readSerialBaudRates(at(root, "serialBaudRates")),
      .clearLocale = !locale.has_value(),
  };
  // copyWith applies the clamps of the rate and the tolerance.
  return d.copyWith(c);
}

Json SettingsJson::toJson(const SettingsState& s) {
  // ordered_json keeps insertion order, so the keys appear in the file in the order they are
  // assigned below.
  Json root = Json::object();
  // Written on every save, so each file saved here carries SettingsMigrations::kCurrentVersion.
  root["schemaVersion"] = SettingsMigrations::kCurrentVersion;
  // A null value, not an absent key, records that the system language is followed; readLocale
  // reads null back as no locale.
  root["locale"] = s.locale() ? Json(utf8(*s.locale())) : Json(nullptr);
  root["unitSystem"] = unitSystemName(s.unitSystem());
  root["verboseLogging"] = s.verboseLogging();
  root["parking"] =
      Json{{"anchor", parkingAnchorName(s.parking().anchor)}, {"x", s.parking().x}, {"y", s.parking().y}};
  if (const auto& w = s.window()) {
    // Edges go back to origin and size, the inverse of readWindow.
    root["window"] = Json{
        {"x", w->left}, {"y", w->top}, {"w", w->width()}, {"h", w->height()}, {"maximized", w->maximized}};
  } else {
    root["window"] = nullptr;
  }
  const TextDefaults& t = s.textDefaults();
  root["textDefaults"] =
      Json{{"family", utf8(t.family)},     {"style", utf8(t.style)},       {"heightMm", t.heightMm},
           {"lineSpacing", t.lineSpacing}, {"charSpacing", t.charSpacing}, {"fill", t.fill}};
  const JogPreviewDefaults& j = s.jogPreview();
  root["jogPreview"] =
      Json{{"stepMm", j.stepMm},     {"loops", j.loops},         {"feedMmPerMin", j.feedMmPerMin},
           {"powerPct", j.powerPct}, {"clockwise", j.clockwise}, {"manualStepMm", j.manualStepMm}};
  root["curveToleranceMm"] = s.curveToleranceMm();
  root["dialogMaximized"] = s.dialogMaximized();
  root["themeMode"] = themeModeName(s.themeMode());
  root["flowVerifyOnWrite"] = s.flowVerifyOnWrite();
  root["flowWorkWhileWriting"] = s.flowWorkWhileWriting();
  root["flowRateLimitEnabled"] = s.flowRateLimitEnabled();
  root["flowRateLimitKbps"] = s.flowRateLimitKbps();
  root["firmwareEraseEeprom"] = s.firmwareEraseEeprom();
  root["ignoredFirmware"] = utf8(s.ignoredFirmware());
  root["ignoredAppUpdate"] = utf8(s.ignoredAppUpdate());
  root["confirmBeforeStart"] = s.confirmBeforeStart();
  root["toolStripPinned"] = s.toolStripPinned();
  Json rates = Json::object();
  // Iterating the std::map writes the ports in sorted order.
  for (const auto& [port, baud] : s.serialBaudRates()) rates[utf8(port)] = baud;
  root["serialBaudRates"] = rates;
  return root;
}

QByteArray SettingsJson::encode(const SettingsState& state) {
  // Doubles are written in their shortest exact form with at least one decimal (10.0, 0.05);
  // ints as integers. Text that is not valid UTF-8 cannot come from a QString, but is replaced
  // rather than thrown on.
  const std::string text = toJson(state).dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
  return QByteArray::fromStdString(text);
}

std::optional<SettingsState> SettingsJson::tryDecodeFile(const QByteArray& bytes, const QString& path) {
  // The view borrows the buffer of bytes, which lives for the whole call.
  const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // Checked before parsing: a deeply nested value would be copied recursively further on.
  if (JsonDepthGuard::isTooDeep(text)) {
    AppLogger::instance().warning(QStringLiteral("[设置] 读取失败，用默认值: ") +
                                  QString::fromUtf8(JsonDepthGuard::refusal()));
    return std::nullopt;
  }
  Json root;
  try {
    root = Json::parse(text);
  } catch (const std::exception& e) {
    AppLogger::instance().warning(QStringLiteral("[设置] 读取失败，用默认值: ") +
                                  QString::fromUtf8(e.what()));
    return std::nullopt;
  }
  // Text such as "[1,2]" or "42" parses as JSON but is rejected here.
  if (!root.is_object()) {
    AppLogger::instance().warning(QStringLiteral("[设置] 顶层不是对象，用默认值"));
    return std::nullopt;
  }
  // The migrations rewrite the root before read, which then takes it field by field with defaults.
  const SettingsState state = read(SettingsMigrations::apply(std::move(root)));
  AppLogger::instance().info(QStringLiteral("[设置] 已读取 ") + path);
  return state;
}

SettingsState SettingsJson::decodeFile(const QByteArray& bytes, const QString& path) {
  // Any failure gives a default SettingsState; path serves only the log line.
  return tryDecodeFile(bytes, path).value_or(SettingsState());
}

}  // namespace orbel
