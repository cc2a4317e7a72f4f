/*
 * Checks that FirmwareCatalog::parse turns a JSON catalogue into bins keyed by name and validated
 * bundles, skips entries that break a rule, and throws FirmwareFormatError when the root or
 * sections are broken. It also checks forDevice filtering and sorting, newerThanStatus, and the
 * text parsers for version ranges, model sets and channel types. The helpers build documents with
 * nlohmann::json and serialise them to text before parsing. Each test points the logger at its own
 * temporary directory, so logLines can assert on exactly the firmware lines a parse wrote.
 */
#include "features/firmware/firmware_catalog.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "core/logging/app_logger.h"
#include "features/firmware/firmware_catalog_text.h"
#include "support/test_support.h"

namespace orbel {
namespace {

using nlohmann::json;
using test::logMessage;
using test::readLines;

json bin(const std::string& type, const std::string& version, const std::string& crc = "0x1234") {
  return {{"fw_type", type}, {"fw_version", version},      {"bin_url", "https://h/" + type + version},
          {"bin_crc", crc},  {"bin_check_code", "0xABCD"}, {"bin_flash_addr", "0x08000000"}};
}

// The defaults admit hardware 1.0 to 2.0 and models 0x21 and 0x30 through 0x3F. enable is the JSON
// boolean true, which the skip test shows must not be a string.
json bundle(const std::string& type, const std::string& version, const std::string& keys,
            const std::string& hw = "1.0~2.0", const std::string& models = "0x21, 0x30~0x3F") {
  return {{"enable", true},         {"bundle_type", type},       {"bundle_version", version},
          {"hw_supported", hw},     {"model_supported", models}, {"fw_bundle", keys},
          {"release_note", "notes"}};
}

// parse needs both lists under "firmware", so every test document goes through this wrapper.
json documentWith(json bins, json bundles) {
  return {{"firmware", {{"bin", std::move(bins)}, {"bundle", std::move(bundles)}}}};
}

// parse takes text, so the JSON reading step is exercised too.
QString text(const json& document) {
  return QString::fromStdString(document.dump());
}

// The keys are system_v3.1.0, grbl_v1.1.9 and ruva_v2.0.0: "2.0" is padded to three parts, which
// is why bundles must list ruva_v2.0.0.
const json kBins = json::array({bin("system", "3.1.0"), bin("grbl", "1.1.9"), bin("ruva", "2.0")});

class FirmwareCatalogTest : public ::testing::Test {
 protected:
  // Resetting before initAt gives each test a fresh log file inside its own logDir.
  void SetUp() override {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
  }
  // Resets so the logger no longer writes into logDir, which is deleted with the fixture.
  void TearDown() override { AppLogger::instance().resetForTesting(); }

  // logMessage strips each line to its message text, and lines without the firmware tag are
  // dropped, so other logging cannot break the equality checks.
  QStringList logLines() const {
    QStringList messages;
    for (const QString& line : readLines(*AppLogger::instance().logFilePath())) {
      if (line.contains(QStringLiteral("[固件]"))) messages << logMessage(line);
    }
    return messages;
  }

  QTemporaryDir logDir;
};

TEST_F(FirmwareCatalogTest, ParsesBinsAndBundlesWithTheirDerivedForms) {
  // The type carries spaces and mixed case, and the key list carries spaces and an empty item, to
  // show both are normalised.
  const FirmwareCatalog catalog = FirmwareCatalog::parse(text(documentWith(
      kBins, json::array({bundle(" Preview_2 ", "v3.1.0", " system_v3.1.0 ,, grbl_v1.1.9,ruva_v2.0.0 ")}))));

  ASSERT_EQ(catalog.bins.size(), 3u);
  const FirmwareBin* system = catalog.bin(QStringLiteral("system_v3.1.0"));
  ASSERT_NE(system, nullptr);
  // The fields run app, version, url, crc, check code, flash address, key. "0x1234" and "0xABCD"
  // are read as hex.
  EXPECT_EQ(*system, (FirmwareBin{RuvaDeviceApp::system, RuvaVersion{3, 1, 0}, "https://h/system3.1.0",
                                  0x1234, 0xABCD, 0x08000000, "system_v3.1.0"}));

  ASSERT_EQ(catalog.bundles.size(), 1u);
  const FirmwareBundle& b = catalog.bundles.front();
  // bundleType keeps the raw text, while channel, number and code come from its trimmed lower-case
  // form. " Preview_2 " gives preview, 2 and code 102.
  EXPECT_EQ(b.bundleType, QStringLiteral(" Preview_2 "));
  EXPECT_EQ(b.channel, QStringLiteral("preview"));
  EXPECT_EQ(b.number, 2);
  EXPECT_EQ(b.channelCode, 102);
  // The empty item is dropped and each key is trimmed.
  EXPECT_EQ(b.binKeys, (QStringList{"system_v3.1.0", "grbl_v1.1.9", "ruva_v2.0.0"}));
  // "1.0~2.0" is padded to three-part versions at both bounds.
  EXPECT_EQ(b.hwSupported.toString(), QStringLiteral("v1.0.0 ~ v2.0.0"));
  EXPECT_EQ(b.modelSupported.toString(), QStringLiteral("0x21, 0x30~0x3F"));
  EXPECT_EQ(b.releaseNote, QStringLiteral("notes"));
  // The document has no release date field, so the date stays empty.
  EXPECT_EQ(b.releaseDate, QString());
  EXPECT_EQ(b.display(), formatChannelVersion(QStringLiteral("preview"), 2, RuvaVersion{3, 1, 0}));
  // Both bounds of the hardware range are inclusive, so v1.5.0 is admitted and v2.0.1 is not.
  // Model 0x22 lies outside both 0x21 and 0x30~0x3F.
  EXPECT_TRUE(b.supports(RuvaVersion{1, 5, 0}, 0x35));
  EXPECT_FALSE(b.supports(RuvaVersion{2, 0, 1}, 0x35));
  EXPECT_FALSE(b.supports(RuvaVersion{1, 5, 0}, 0x22));
  // A fully valid document logs nothing. On failure, the streamed join prints whatever was logged.
  EXPECT_TRUE(logLines().isEmpty()) << logLines().join('\n').toStdString();
}

TEST_F(FirmwareCatalogTest, BinEntriesBreakingARuleAreSkipped) {
  struct Row {
    const char* name;
    json entry;
    bool kept;
  };
  // These variants need a field changed or removed rather than a helper argument. 4660 is 0x1234
  // sent as a JSON number instead of a string.
  json crcNumber = bin("grbl", "1.0");
  crcNumber["bin_crc"] = 4660;
  json spacedAddress = bin("grbl", "1.0");
  spacedAddress["bin_flash_addr"] = "  0X8000  ";
  json emptyUrl = bin("grbl", "1.0");
  emptyUrl["bin_url"] = "";
  json noCheckCode = bin("grbl", "1.0");
  noCheckCode.erase("bin_check_code");
  // The type is matched case-insensitively. The crc may be decimal or 0x-hex but must be a string,
  // fit in 32 bits, carry no sign and have no trailing text: "12ab" is not decimal without the
  // prefix, and "0x" alone has no digits.
  const std::vector<Row> rows = {
      {"upper-case type", bin("GRBL", "1.0"), true},
      {"decimal crc", bin("grbl", "1.0", "4660"), true},
      {"spaced hex address", spacedAddress, true},
      {"unknown application", bin("wifi", "1.0"), false},
      {"bad version", bin("grbl", "one"), false},
      {"crc as a JSON number", crcNumber, false},
      {"empty url", emptyUrl, false},
      {"missing check code", noCheckCode, false},
      {"crc above 32 bits", bin("grbl", "1.0", "0x100000000"), false},
      {"negative crc", bin("grbl", "1.0", "-1"), false},
      {"hex prefix only", bin("grbl", "1.0", "0x"), false},
      {"crc with trailing text", bin("grbl", "1.0", "12ab"), false},
      {"not an object", json("grbl"), false},
  };
  // Each row is parsed alone with no bundles, so the bin count is exactly 1 or 0.
  for (const Row& row : rows) {
    const FirmwareCatalog catalog =
        FirmwareCatalog::parse(text(documentWith(json::array({row.entry}), json::array())));
    EXPECT_EQ(catalog.bins.size(), row.kept ? 1u : 0u) << row.name;
  }
  // "  0X8000  " is trimmed and its upper-case prefix accepted, giving 0x8000.
  const FirmwareCatalog spaced =
      FirmwareCatalog::parse(text(documentWith(json::array({spacedAddress}), json::array())));
  EXPECT_EQ(spaced.bins.begin()->second.binFlashAddr, 0x8000u);
}

TEST_F(FirmwareCatalogTest, ALaterBinWithTheSameKeyReplacesTheEarlier) {
  // "v1.1.9" and "1.1.9" normalise to the same key grbl_v1.1.9, so the later entry, with crc 0x99,
  // overwrites the earlier one in the map.
  json later = bin("grbl", "v1.1.9", "0x99");
  const FirmwareCatalog catalog =
      FirmwareCatalog::parse(text(documentWith(json::array({bin("grbl", "1.1.9"), later}), json::array())));
  ASSERT_EQ(catalog.bins.size(), 1u);
  EXPECT_EQ(catalog.bins.at(QStringLiteral("grbl_v1.1.9")).binCrc, 0x99u);
}

TEST_F(FirmwareCatalogTest, BundlesBreakingARuleAreSkippedAndCounted) {
  struct Row {
    const char* name;
    std::function<void(json&)> change;
  };
  // Each row breaks one rule. enable must be boolean true. The type must be a known channel with
  // an optional numeric suffix. The hardware range may have at most two bounds. Every model must
  // be a number, and at least one model is needed. The bins must be non-empty, all present in the
  // bin list, and include both system and grbl.
  const std::vector<Row> rows = {
      {"enable as a string", [](json& b) { b["enable"] = "true"; }},
      {"enable false", [](json& b) { b["enable"] = false; }},
      {"enable missing", [](json& b) { b.erase("enable"); }},
      {"unknown channel", [](json& b) { b["bundle_type"] = "beta"; }},
      {"bad channel number", [](json& b) { b["bundle_type"] = "debug_x"; }},
      {"empty type", [](json& b) { b["bundle_type"] = "  "; }},
      {"bad version", [](json& b) { b["bundle_version"] = "x"; }},
      {"three hardware bounds", [](json& b) { b["hw_supported"] = "1~2~3"; }},
      {"hardware not a string", [](json& b) { b["hw_supported"] = 2; }},
      {"a model that is no number", [](json& b) { b["model_supported"] = "0x21, abc"; }},
      {"no model at all", [](json& b) { b["model_supported"] = " , "; }},
      {"no bins", [](json& b) { b["fw_bundle"] = " , "; }},
      {"an unknown bin", [](json& b) { b["fw_bundle"] = "system_v3.1.0,grbl_v1.1.9,grbl_v9.0.0"; }},
      {"no grbl", [](json& b) { b["fw_bundle"] = "system_v3.1.0,ruva_v2.0.0"; }},
      {"no system", [](json& b) { b["fw_bundle"] = "grbl_v1.1.9"; }},
      {"not an object", [](json& b) { b = json::array(); }},
  };
  // The combined document gets one valid bundle plus every broken one, 16 in all.
  json bundles = json::array({bundle("release", "3.1.0", "system_v3.1.0,grbl_v1.1.9")});
  for (const Row& row : rows) {
    json b = bundle("release", "3.0.0", "system_v3.1.0,grbl_v1.1.9");
    row.change(b);
    bundles.push_back(b);
    // Parsing each broken bundle alone first proves that each rule on its own empties the result.
    const FirmwareCatalog alone = FirmwareCatalog::parse(text(documentWith(kBins, json::array({b}))));
    EXPECT_TRUE(alone.bundles.empty()) << row.name;
  }
  // The per-row parses above may have logged their own skip lines. Moving the logger to a fresh
  // directory leaves only the combined parse's output to compare.
  logDir.remove();
  QTemporaryDir freshLog;
  AppLogger::instance().resetForTesting();
  AppLogger::instance().initAt(freshLog.path());
  const FirmwareCatalog catalog = FirmwareCatalog::parse(text(documentWith(kBins, bundles)));
  ASSERT_EQ(catalog.bundles.size(), 1u);
  EXPECT_EQ(catalog.bundles.front().bundleVersion, (RuvaVersion{3, 1, 0}));
  // Skipped bundles are reported as a single summary line carrying the count, here rows.size(),
  // not as one line per entry.
  EXPECT_EQ(logLines(),
            QStringList{QStringLiteral("[固件] 配置里有 %1 个固件包被跳过（未启用 / 字段缺失或无法解析）")
                            .arg(rows.size())});
}

TEST_F(FirmwareCatalogTest, BrokenRootsAndSectionsAreFormatErrors) {
  struct Row {
    QString document;
    QString message;
  };
  const QString noRoot = QStringLiteral("固件配置根节点不是对象");
  const QString noFirmware = QStringLiteral("固件配置缺少 firmware 节点");
  const QString noLists = QStringLiteral("固件配置缺少 firmware.bundle / firmware.bin");
  // Empty text, non-JSON, an array root and truncated JSON all give the root message. A non-object
  // firmware gives the second message. A missing, null or non-array list gives the third.
  const std::vector<Row> rows = {
      {"", noRoot},
      {"not json", noRoot},
      {"[1, 2]", noRoot},
      {"{\"firmware\": 1", noRoot},
      {"{}", noFirmware},
      {"{\"firmware\": []}", noFirmware},
      {"{\"firmware\": {\"bin\": []}}", noLists},
      {"{\"firmware\": {\"bin\": [], \"bundle\": {}}}", noLists},
      {"{\"firmware\": {\"bin\": null, \"bundle\": []}}", noLists},
  };
  for (const Row& row : rows) {
    // If parse returns, ADD_FAILURE records the document. Only FirmwareFormatError is caught, so
    // any other exception also fails the test.
    try {
      FirmwareCatalog::parse(row.document);
      ADD_FAILURE() << "parsed: " << row.document.toStdString();
    } catch (const FirmwareFormatError& error) {
      EXPECT_EQ(error.message(), row.message) << row.document.toStdString();
    }
  }
  // A document without an "updates" section is still a whole firmware catalogue.
  EXPECT_NO_THROW(FirmwareCatalog::parse(QStringLiteral("{\"firmware\": {\"bin\": [], \"bundle\": []}}")));
}

TEST_F(FirmwareCatalogTest, ForDeviceFiltersAndSortsNewestLast) {
  // With hardware v1.0.0 and model 0x21, the last two bundles are excluded: one by its hardware
  // range "3.0", the other by its model 0x99.
  const json bundles = json::array({
      bundle("release", "3.1.0", "system_v3.1.0,grbl_v1.1.9"),
      bundle("preview_2", "3.1.0", "system_v3.1.0,grbl_v1.1.9"),
      bundle("debug_7", "3.2.0", "system_v3.1.0,grbl_v1.1.9"),
      bundle("preview", "3.0.5", "system_v3.1.0,grbl_v1.1.9"),
      bundle("release_1", "9.0.0", "system_v3.1.0,grbl_v1.1.9", "3.0"),          // other hardware
      bundle("release_2", "9.0.0", "system_v3.1.0,grbl_v1.1.9", "1.0", "0x99"),  // other model
  });
  const FirmwareCatalog catalog = FirmwareCatalog::parse(text(documentWith(kBins, bundles)));
  // Formats each bundle that forDevice returns for hardware v1.0.0 and model 0x21 as channel,
  // number, '@', version.
  const auto displays = [&](const QSet<QString>& channels) {
    QStringList out;
    for (const FirmwareBundle& b : catalog.forDevice(channels, RuvaVersion{1, 0, 0}, 0x21)) {
      out << b.channel + QString::number(b.number) + QLatin1Char('@') + b.bundleVersion.toString();
    }
    return out;
  };
  // Only bundles whose channel is in the given set are returned.
  EXPECT_EQ(displays({"release"}), (QStringList{"release0@v3.1.0"}));
  // Results are ordered by version and then by channel code. At v3.1.0, preview 2 (code 102) comes
  // before release 0 (code 200), and debug 7 at v3.2.0 ends the list.
  EXPECT_EQ(displays({"release", "preview"}),
            (QStringList{"preview0@v3.0.5", "preview2@v3.1.0", "release0@v3.1.0"}));
  EXPECT_EQ(displays({"release", "preview", "debug"}),
            (QStringList{"preview0@v3.0.5", "preview2@v3.1.0", "release0@v3.1.0", "debug7@v3.2.0"}));
  EXPECT_TRUE(catalog.forDevice({"release"}, RuvaVersion{1, 0, 0}, 0x22).empty());
}

TEST(FirmwareBundleTest, NewerThanStatusComparesVersionThenChannelCode) {
  struct Row {
    RuvaVersion bundle;
    int bundleCode;
    BundleStatus board;
    bool newer;
  };
  // Version is compared first, and the channel code decides only when versions are equal: v3.1.1
  // with code 0 beats v3.1.0 with code 254, and v3.1.0 with code 200 beats code 105.
  const std::vector<Row> rows = {
      {{3, 1, 0}, 105, {200, {3, 1, 0}}, false},  // preview 5 is not newer than release 0 of the same
      {{3, 1, 0}, 200, {105, {3, 1, 0}}, true},  {{3, 1, 0}, 200, {200, {3, 1, 0}}, false},
      {{3, 1, 1}, 0, {254, {3, 1, 0}}, true},    {{3, 0, 9}, 254, {0, {3, 1, 0}}, false},
  };
  for (const Row& row : rows) {
    // The test sets only version and channel code, the two values the comparison reads.
    FirmwareBundle b;
    b.bundleVersion = row.bundle;
    b.channelCode = row.bundleCode;
    EXPECT_EQ(b.newerThanStatus(row.board), row.newer)
        << row.bundle.toString().toStdString() << " " << row.bundleCode;
  }
}

TEST(FirmwareCatalogTextTest, RangesSetsAndChannelTypes) {
  // Reversed bounds are reordered, and a single version becomes a one-point range. A trailing "~"
  // with an empty bound fails.
  EXPECT_EQ(FirmwareVersionRange::parse("2.0.0~1.0.0"), (FirmwareVersionRange{{1, 0, 0}, {2, 0, 0}}));
  EXPECT_EQ(FirmwareVersionRange::parse(" v2.0 "), (FirmwareVersionRange{{2, 0, 0}, {2, 0, 0}}));
  EXPECT_EQ(FirmwareVersionRange::parse("1.0~"), std::nullopt);
  // Empty items are skipped and the reversed range becomes 0x2F~0x30. "7" is read as decimal 7 and
  // printed as 0x7.
  const auto models = FirmwareModelSet::parse("0x21,,0x30~0x2F, 7");
  ASSERT_TRUE(models);
  EXPECT_EQ(models->toString(), QStringLiteral("0x21, 0x2F~0x30, 0x7"));
  EXPECT_TRUE(models->contains(0x2F) && models->contains(0x30) && models->contains(7));
  EXPECT_FALSE(models->contains(0x22));
  // One unreadable item, or a range with three parts, rejects the whole set.
  EXPECT_EQ(FirmwareModelSet::parse("0x21, x"), std::nullopt);
  EXPECT_EQ(FirmwareModelSet::parse("1~2~3"), std::nullopt);

  // Strict parsing ignores case, trims spaces around the number and defaults the number to 0. A
  // bare underscore, a non-numeric suffix, or a number too large to hold each fail.
  EXPECT_EQ(CatalogChannelType::parseStrict("Preview_2"), (CatalogChannelType{"preview", 2}));
  EXPECT_EQ(CatalogChannelType::parseStrict("release"), (CatalogChannelType{"release", 0}));
  EXPECT_EQ(CatalogChannelType::parseStrict("debug_ 3 "), (CatalogChannelType{"debug", 3}));
  EXPECT_EQ(CatalogChannelType::parseStrict("debug_x"), std::nullopt);
  EXPECT_EQ(CatalogChannelType::parseStrict("release_"), std::nullopt);
  EXPECT_EQ(CatalogChannelType::parseStrict("release_99999999999"), std::nullopt);
  // Lenient parsing falls back to release 0 when the channel is missing or unknown. A known
  // channel with an unreadable number keeps that channel with number 0.
  EXPECT_EQ(CatalogChannelType::parseLenient(std::nullopt), (CatalogChannelType{"release", 0}));
  EXPECT_EQ(CatalogChannelType::parseLenient(QString("beta_3")), (CatalogChannelType{"release", 0}));
  EXPECT_EQ(CatalogChannelType::parseLenient(QString("preview_x")), (CatalogChannelType{"preview", 0}));
  EXPECT_EQ(CatalogChannelType::parseLenient(QString("DEBUG_4")), (CatalogChannelType{"debug", 4}));
}

}  // namespace
}  // namespace orbel
