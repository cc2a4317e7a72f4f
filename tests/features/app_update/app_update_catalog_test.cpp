/*
 * Checks how AppUpdateCatalog::parse reads the updates section: per-platform keys each holding one
 * entry object or a list, entries kept only when they are complete and enabled, and a key dropped
 * when nothing is left. The other test covers roots and sections that are not objects, one logged
 * warning, the error thrown for a broken root, platform key order, and forChannels picking and
 * ordering the entries for a set of channels.
 */
#include "features/app_update/app_update_catalog.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "core/logging/app_logger.h"
#include "features/firmware/firmware_catalog_format_error.h"
#include "support/test_support.h"

namespace orbel {
namespace {

using nlohmann::json;

// A complete, enabled entry; each row then breaks one field.
json entry(const std::string& type, const std::string& version) {
  return {{"enable", true}, {"type", type}, {"version", version}, {"website", "https://ruva/download"}};
}

QString text(const json& document) {
  return QString::fromStdString(document.dump());
}

TEST(AppUpdateCatalogTest, ReadsEntriesTolerantlyPerPlatform) {
  struct Row {
    const char* name;
    std::function<void(json&)> change;
    std::optional<AppUpdateEntry> expected;  // none: skipped
  };
  // What the unchanged entry parses to; with copies it and applies one edit, so each row states
  // only its difference.
  const AppUpdateEntry base{"release", 0, 200, {7, 1, 0}, "", "", "https://ruva/download", ""};
  const auto with = [&](std::function<void(AppUpdateEntry&)> edit) {
    AppUpdateEntry e = base;
    edit(e);
    return e;
  };
  // enable must be the boolean true, version a parseable string and website non-empty, or the
  // entry is skipped. A missing or unknown type reads as release; preview_x keeps the preview
  // channel at code 100; Debug_3 reads case-insensitively as debug with code 3.
  const std::vector<Row> rows = {
      {"plain", [](json&) {}, base},
      {"enable as a string", [](json& e) { e["enable"] = "true"; }, std::nullopt},
      {"enable missing", [](json& e) { e.erase("enable"); }, std::nullopt},
      {"version not a string", [](json& e) { e["version"] = 7; }, std::nullopt},
      {"version unparsable", [](json& e) { e["version"] = "seven"; }, std::nullopt},
      {"website missing", [](json& e) { e.erase("website"); }, std::nullopt},
      {"website empty", [](json& e) { e["website"] = ""; }, std::nullopt},
      {"type absent", [](json& e) { e.erase("type"); }, base},
      {"type unknown", [](json& e) { e["type"] = "nightly_4"; }, base},
      {"type with a bad number", [](json& e) { e["type"] = "preview_x"; },
       with([](AppUpdateEntry& e) { e.channel = "preview", e.channelCode = 100; })},
      {"debug with number", [](json& e) { e["type"] = "Debug_3"; },
       with([](AppUpdateEntry& e) { e.channel = "debug", e.number = 3, e.channelCode = 3; })},
      {"optional texts",
       [](json& e) {
         e["date"] = "2026-12-01";
         e["description"] = "Fixes";
         e["bin_url"] = "https://ruva/setup.exe";
       },
       with([](AppUpdateEntry& e) {
         e.date = "2026-12-01", e.description = "Fixes", e.binUrl = "https://ruva/setup.exe";
       })},
  };
  for (const Row& row : rows) {
    json e = entry("release", "7.1.0");
    row.change(e);
    // One entry object counts as a list of one.
    const AppUpdateCatalog single = AppUpdateCatalog::parse(text({{"updates", {{"ruva_orbel_windows", e}}}}));
    const AppUpdateCatalog listed =
        AppUpdateCatalog::parse(text({{"updates", {{"ruva_orbel_windows", json::array({e})}}}}));
    EXPECT_EQ(single, listed) << row.name;
    if (row.expected) {
      ASSERT_EQ(single.platformKeys(), QStringList{"ruva_orbel_windows"}) << row.name;
      EXPECT_EQ(single.platforms.front().second, std::vector<AppUpdateEntry>{*row.expected}) << row.name;
      // hasInstaller holds exactly when binUrl is non-empty.
      EXPECT_EQ(row.expected->hasInstaller(), !row.expected->binUrl.isEmpty());
    } else {
      EXPECT_TRUE(single.platforms.empty()) << row.name;  // a key with nothing left is dropped
    }
  }
}

TEST(AppUpdateCatalogTest, SectionsAndRootsAndChannelSelection) {
  // The logger writes into a temporary directory so the warning below can be read back from its
  // file.
  QTemporaryDir logDir;
  AppLogger::instance().resetForTesting();
  AppLogger::instance().initAt(logDir.path());

  EXPECT_TRUE(AppUpdateCatalog::parse("{}").platforms.empty());
  // An updates section that is an array counts as no updates and logs one warning; the plain "{}"
  // logs none.
  EXPECT_TRUE(AppUpdateCatalog::parse(R"({"updates": [1]})").platforms.empty());
  EXPECT_TRUE(test::readLines(*AppLogger::instance().logFilePath())
                  .filter(QStringLiteral("[WARN] [更新] updates 段不是对象，按无更新处理"))
                  .size() == 1);
  // An empty text, an array, a string and a cut-off document all throw FirmwareFormatError with
  // the same root message.
  for (const QString broken : {QString(""), QString("[]"), QString("\"x\""), QString("{\"updates\":")}) {
    try {
      AppUpdateCatalog::parse(broken);
      ADD_FAILURE() << broken.toStdString();
    } catch (const FirmwareFormatError& error) {
      EXPECT_EQ(error.message(), QStringLiteral("配置根节点不是对象"));
    }
  }

  // The linux key holds only a disabled entry, so it is dropped and only two keys remain.
  const AppUpdateCatalog catalog = AppUpdateCatalog::parse(
      text({{"updates",
             {{"ruva_orbel_windows", json::array({entry("release_1", "7.0.1"), entry("preview_3", "7.0.2"),
                                                  entry("release", "7.0.1"), entry("debug_9", "7.0.0")})},
              {"ruva_orbel_android", json::array({entry("release", "9.0.0")})},
              {"ruva_orbel_linux", json::array({json{{"enable", false}}})}}}}));
  // Document order (the writer here sorts its keys).
  EXPECT_EQ(catalog.platformKeys(), (QStringList{"ruva_orbel_android", "ruva_orbel_windows"}));
  QStringList order;
  // Only the release and preview entries are asked for, so the debug_9 entry is left out.
  for (const AppUpdateEntry& e : catalog.forChannels("ruva_orbel_windows", {"release", "preview"})) {
    order << e.display();
  }
  // The result is not in document order: release 0 comes before release 1, both at 7.0.1, and the
  // newer preview comes last.
  EXPECT_EQ(order, (QStringList{formatChannelVersion("release", 0, {7, 0, 1}),
                                formatChannelVersion("release", 1, {7, 0, 1}),
                                formatChannelVersion("preview", 3, {7, 0, 2})}));
  // An unknown platform key gives an empty list rather than failing.
  EXPECT_TRUE(catalog.forChannels("ruva_orbel_macos", {"release"}).empty());
  // Resets the logger so later tests do not write into the deleted temporary directory.
  AppLogger::instance().resetForTesting();
}

}  // namespace
}  // namespace orbel
