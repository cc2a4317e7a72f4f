/*
 * Tests the settings file format and its migrations. Encoding defaults must give one exact text:
 * key order, indentation, and number forms included. Every field must round-trip. When decoding,
 * each bad field falls back alone to its default, and broken files fall back whole with a warning.
 * The migration step rewrites version 1 files into version 2 and leaves current ones alone. Log
 * lines are captured so the warnings and the "read" notices can be checked word for word.
 */
#include "core/settings/settings_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/settings/settings_migrations.h"
#include "settings_test_doubles.h"

namespace orbel {
namespace {

using Json = nlohmann::ordered_json;

// The fixed path is what appears in the info line logged after each successful read.
SettingsState decode(const char* text) {
  return SettingsJson::decodeFile(QByteArray(text), QStringLiteral("/x/settings.json"));
}

// The expected text pins the key order and a two-space indent. Real-valued fields are written with
// a decimal point even when whole ("x": 0.0). Counts such as "loops" and "flowRateLimitKbps" stay
// integers. An unset locale or window is written as null.
TEST(SettingsJsonTest, DefaultsAreWrittenInTheFileOrderAndNumberForms) {
  const QByteArray expected = R"({
  "schemaVersion": 2,
  "locale": null,
  "unitSystem": "mmPerMin",
  "verboseLogging": false,
  "parking": {
    "anchor": "topLeft",
    "x": 0.0,
    "y": 0.0
  },
  "window": null,
  "textDefaults": {
    "family": "",
    "style": "",
    "heightMm": 10.0,
    "lineSpacing": 1.0,
    "charSpacing": 0.0,
    "fill": false
  },
  "jogPreview": {
    "stepMm": 1.0,
    "loops": 10,
    "feedMmPerMin": 6000.0,
    "powerPct": 1.0,
    "clockwise": true,
    "manualStepMm": 1.0
  },
  "curveToleranceMm": 0.05,
  "dialogMaximized": false,
  "themeMode": "light",
  "flowVerifyOnWrite": false,
  "flowWorkWhileWriting": true,
  "flowRateLimitEnabled": false,
  "flowRateLimitKbps": 50,
  "firmwareEraseEeprom": false,
  "ignoredFirmware": "",
  "ignoredAppUpdate": "",
  "confirmBeforeStart": true,
  "toolStripPinned": false,
  "serialBaudRates": {}
})";
  EXPECT_EQ(SettingsJson::encode(SettingsState()).toStdString(), expected.toStdString());
}

TEST(SettingsJsonTest, EveryFieldSurvivesWriteAndRead) {
  // Every field is set away from its default, so a field dropped by either encode or decode shows
  // up as a difference.
  const SettingsState state = SettingsState().copyWith({
      .locale = QStringLiteral("de"),
      .unitSystem = UnitSystem::mmPerSec,
      .verboseLogging = true,
      .parking = ParkingLocation{ParkingAnchor::custom, 12.5, 7.25},
      .window = WindowPlacement{10.0, 20.0, 1290.0, 740.0, true},
      .textDefaults = TextDefaults{QStringLiteral("文泉驿"), QStringLiteral("Bold"), 4.5, 1.2, 0.3, true},
      .jogPreview = JogPreviewDefaults{2.0, 3, 1200.0, 5.5, false, 0.1},
      .curveToleranceMm = 0.2,
      .dialogMaximized = true,
      .themeMode = ThemeMode::dark,
      .flowVerifyOnWrite = true,
      .flowWorkWhileWriting = false,
      .flowRateLimitEnabled = true,
      .flowRateLimitKbps = 120,
      .firmwareEraseEeprom = true,
      .confirmBeforeStart = false,
      .ignoredFirmware = QStringLiteral("v1.2.3"),
      .ignoredAppUpdate = QStringLiteral("v7.1.0"),
      .toolStripPinned = true,
      .serialBaudRates =
          std::map<QString, int>{{QStringLiteral("/dev/ttyUSB0"), 115200}, {QStringLiteral("COM3"), 57600}},
  });
  const QByteArray text = SettingsJson::encode(state);
  EXPECT_EQ(decode(text.constData()), state);
  const Json json = Json::parse(text.toStdString());
  // The file stores width and height. The third and fourth constructor values come out as 1290 −
  // 10 = 1280 and 740 − 20 = 720, yet the decoded state still equals the original.
  EXPECT_EQ(json["window"], Json::parse(R"({"x":10.0,"y":20.0,"w":1280.0,"h":720.0,"maximized":true})"));
  // Integer fields must stay JSON integers, not become 3.0 or 120.0.
  EXPECT_TRUE(json["jogPreview"]["loops"].is_number_integer());
  EXPECT_TRUE(json["flowRateLimitKbps"].is_number_integer());
}

// Each row: a file whose one field is odd, and what that field reads as. Everything else
// must stay at its default.
TEST(SettingsJsonTest, BadFieldsFallBackOneByOne) {
  struct Row {
    const char* file;
    std::function<SettingsState::Changes()> expected;
  };
  using C = SettingsState::Changes;
  // For the rate, 1000 and the huge unsigned value clamp to 500, while 2 and −1e300 clamp to 5.
  // 12.9 is truncated to 12, not rounded, and text is ignored. For the tolerance, 0 and −1 give
  // the default 0.05 rather than the floor, 1.0 and 0.001 clamp to 0.5 and 0.005, and a quoted
  // number is ignored. Enum names are case-sensitive. An empty or numeric locale is ignored. For
  // the window, a zero or negative size, an array, or an x of 1e75 or 1e308 rejects the whole
  // value.
  const std::vector<Row> rows{
      {R"({"flowRateLimitKbps": 1000})", [] { return C{.flowRateLimitKbps = 500}; }},
      {R"({"flowRateLimitKbps": 2})", [] { return C{.flowRateLimitKbps = 5}; }},
      {R"({"flowRateLimitKbps": 12.9})", [] { return C{.flowRateLimitKbps = 12}; }},
      {R"({"flowRateLimitKbps": -1e300})", [] { return C{.flowRateLimitKbps = 5}; }},
      {R"({"flowRateLimitKbps": 18446744073709551615})", [] { return C{.flowRateLimitKbps = 500}; }},
      {R"({"flowRateLimitKbps": "fast"})", [] { return C{}; }},
      {R"({"curveToleranceMm": 0})", [] { return C{}; }},
      {R"({"curveToleranceMm": -1})", [] { return C{}; }},
      {R"({"curveToleranceMm": 1.0})", [] { return C{.curveToleranceMm = 0.5}; }},
      {R"({"curveToleranceMm": 0.001})", [] { return C{.curveToleranceMm = 0.005}; }},
      {R"({"curveToleranceMm": 0.1})", [] { return C{.curveToleranceMm = 0.1}; }},
      {R"({"curveToleranceMm": "0.1"})", [] { return C{}; }},
      {R"({"themeMode": "Dark"})", [] { return C{}; }},
      {R"({"themeMode": "system"})", [] { return C{.themeMode = ThemeMode::system}; }},
      {R"({"unitSystem": 1})", [] { return C{}; }},
      {R"({"verboseLogging": 1})", [] { return C{}; }},
      {R"({"confirmBeforeStart": "false"})", [] { return C{}; }},
      {R"({"ignoredFirmware": 5})", [] { return C{}; }},
      {R"({"locale": "ja"})", [] { return C{.locale = QStringLiteral("ja")}; }},
      {R"({"locale": ""})", [] { return C{}; }},
      {R"({"locale": 7})", [] { return C{}; }},
      {R"({"window": {"x": 5, "y": 6, "w": 0, "h": 100}})", [] { return C{}; }},
      {R"({"window": {"w": 100, "h": -1}})", [] { return C{}; }},
      {R"({"window": [1, 2, 3, 4]})", [] { return C{}; }},
      {R"({"window": {"w": 1e308, "h": 10, "x": 1e308}})", [] { return C{}; }},
      {R"({"window": {"w": 800, "h": 600, "x": 1e75}})", [] { return C{}; }},
      {R"({"window": {"w": 800, "h": 600}})",
       [] {
         // With no x or y given, the window sits at 0, 0 and is not maximized.
         return C{.window = WindowPlacement{0, 0, 800, 600, false}};
       }},
      {R"({"parking": "center"})", [] { return C{}; }},
      {R"({"parking": {"anchor": "center", "x": "1"}})",
       [] {
         // A parking object keeps its valid anchor even when a coordinate is bad. The coordinates
         // then stay at their 0 defaults.
         return C{.parking = ParkingLocation{ParkingAnchor::center, 0.0, 0.0}};
       }},
      {R"({"textDefaults": {"heightMm": null, "fill": true, "family": ["a"]}})",
       [] { return C{.textDefaults = TextDefaults{.fill = true}}; }},
      {R"({"jogPreview": {"loops": 3.7, "feedMmPerMin": 900}})",
       [] { return C{.jogPreview = JogPreviewDefaults{.loops = 3, .feedMmPerMin = 900.0}}; }},
      {R"({"jogPreview": 12, "unknownKey": {"deep": [1, 2]}})", [] { return C{}; }},
      {R"({"serialBaudRates": {"COM3": 12345, "COM4": "fast", "": 115200, "COM5": 115200.0, "COM6": 9600}})",
       [] {
         // 12345, the text value and the empty port name are dropped one by one. 115200.0 is
         // accepted as the whole number 115200.
         return C{.serialBaudRates = std::map<QString, int>{{QStringLiteral("COM5"), 115200},
                                                            {QStringLiteral("COM6"), 9600}}};
       }},
      {R"({"serialBaudRates": [115200]})", [] { return C{}; }},
  };
  for (const Row& row : rows) {
    // Expectations are built on defaults, so any field other than the one in the row must also
    // read back as its default.
    EXPECT_EQ(decode(row.file), SettingsState().copyWith(row.expected())) << row.file;
  }
}

// Each of the three broken inputs logs exactly one warning and no "read" line. The array gets a
// fixed message. The two parse failures share a prefix followed by the parser's own error text,
// which is why only the prefix is compared.
TEST(SettingsJsonTest, BrokenFilesGiveDefaultsWithTheirWarning) {
  test::LogCapture log;
  EXPECT_EQ(decode("[1, 2]"), SettingsState());
  EXPECT_EQ(decode("{\"verboseLogging\": tru"), SettingsState());
  EXPECT_EQ(decode(""), SettingsState());
  const QStringList messages = log.messages();
  ASSERT_EQ(messages.size(), 3);
  EXPECT_EQ(messages[0], QStringLiteral("[WARN] [设置] 顶层不是对象，用默认值"));
  EXPECT_TRUE(messages[1].startsWith(QStringLiteral("[WARN] [设置] 读取失败，用默认值: ")))
      << messages[1].toStdString();
  EXPECT_TRUE(messages[2].startsWith(QStringLiteral("[WARN] [设置] 读取失败，用默认值: ")));
}

// "es" is outside the supported set, so it is warned about and read as following the system. An
// empty locale reads the same way but without a warning. Each decode still ends with its own
// "read" line.
TEST(SettingsJsonTest, LocaleOutsideTheTenIsLoggedAndFollowsTheSystem) {
  test::LogCapture log;
  EXPECT_EQ(decode(R"({"schemaVersion": 2, "locale": "es"})").locale(), std::nullopt);
  EXPECT_EQ(decode(R"({"schemaVersion": 2, "locale": ""})").locale(), std::nullopt);
  EXPECT_EQ(log.messages(), (QStringList{QStringLiteral("[WARN] [设置] 不支持的语言 \"es\"，改为跟随系统"),
                                         QStringLiteral("[INFO] [设置] 已读取 /x/settings.json"),
                                         QStringLiteral("[INFO] [设置] 已读取 /x/settings.json")}));
}

// Version 1 stored "logLevel". Only the exact value "debug" becomes verboseLogging true. Both
// logLevel and logEnabled disappear, the version is set to 2, and one info line records the step.
TEST(SettingsJsonTest, VersionOneLogLevelBecomesVerboseLogging) {
  test::LogCapture log;
  const Json migrated = SettingsMigrations::apply(
      Json::parse(R"({"logLevel": "debug", "logEnabled": true, "themeMode": "dark"})"));
  EXPECT_EQ(migrated, Json::parse(R"({"themeMode": "dark", "verboseLogging": true, "schemaVersion": 2})"));
  EXPECT_EQ(log.messages(), QStringList{QStringLiteral("[INFO] [设置] 已从格式版本 1 迁移到 2")});

  struct Row {
    const char* file;
    bool verbose;
  };
  // "DEBUG" does not count because the match is case-sensitive. An existing boolean verboseLogging
  // wins over logLevel, even when the file says version 1. A null verboseLogging is replaced by
  // the value derived from logLevel.
  const std::vector<Row> rows{
      {R"({"logLevel": "info"})", false},
      {R"({"logLevel": "DEBUG"})", false},
      {R"({"schemaVersion": 1, "logLevel": "debug", "verboseLogging": false})", false},
      {R"({"logLevel": "info", "verboseLogging": true})", true},
      {R"({"logLevel": "debug", "verboseLogging": null})", true},
  };
  for (const Row& row : rows) {
    const Json out = SettingsMigrations::apply(Json::parse(row.file));
    EXPECT_EQ(out["verboseLogging"], row.verbose) << row.file;
    EXPECT_FALSE(out.contains("logLevel"));
    // Every migrated file loses logLevel and ends at version 2, whatever its rows held.
    EXPECT_EQ(out["schemaVersion"], 2);
  }
}

// A newer version is not rejected. It logs a warning, reads the keys this version knows, skips the
// rest, and still logs the normal "read" line.
TEST(SettingsJsonTest, NewerVersionWarnsAndStillReadsKnownKeys) {
  test::LogCapture log;
  const SettingsState state = decode(R"({"schemaVersion": 3, "themeMode": "dark", "newThing": 1})");
  EXPECT_EQ(state.themeMode(), ThemeMode::dark);
  EXPECT_EQ(log.messages(),
            (QStringList{QStringLiteral("[WARN] [设置] 文件格式版本 3 高于本版 2，按当前格式尽力解析"),
                         QStringLiteral("[INFO] [设置] 已读取 /x/settings.json")}));
}

// At version 2 the migration returns the input unchanged and logs nothing.
TEST(SettingsJsonTest, CurrentVersionIsNotMigrated) {
  test::LogCapture log;
  const Json migrated =
      SettingsMigrations::apply(Json::parse(R"({"schemaVersion": 2, "logLevel": "debug"})"));
  // A key the current format does not know is left for the reader to ignore.
  EXPECT_EQ(migrated, Json::parse(R"({"schemaVersion": 2, "logLevel": "debug"})"));
  EXPECT_TRUE(log.messages().isEmpty());
}

}  // namespace
}  // namespace orbel
