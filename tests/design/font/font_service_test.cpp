/*
 * Tests FontService against a temporary folder of links to installed system fonts with broken
 * files beside them. It covers family listing with style slots, CJK detection, the default family
 * choice, loading through a cache, CJK fallback selection and the log lines each step writes. The
 * service is built from a folder list, a flag for searching subfolders, fallback candidate paths
 * and a name language id, and listing runs as a task driven by test::runTask. Rules that need no
 * folder (style kinds, name language, the name reader) run as plain tests.
 */
#include "design/font/font_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/logging/app_logger.h"
#include "design/font/font_format_error.h"
#include "design/font/font_name_reader.h"
#include "design/font/ttf_font.h"
#include "support/test_support.h"

namespace orbel {
namespace {

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
const QString kCantarell = QStringLiteral("/usr/share/fonts/opentype/cantarell/");
const QString kWqy = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
const QString kNotoCjk = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
const QString kNotoSerifCjk = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc");
const QString kNotoCjkBold = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc");

// A font folder of links to the system's fonts, broken files beside them, and a log to read.
class FontServiceTest : public ::testing::Test {
 protected:
  // The logger is reset and pointed at a fresh folder, so fontLogLines sees only this test's
  // lines.
  void SetUp() override {
    ASSERT_TRUE(fonts_.isValid() && logs_.isValid());
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logs_.path());
    const QDir dir(fonts_.path());
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                             "DejaVuSans-BoldOblique.ttf", "DejaVuSans-ExtraLight.ttf"}) {
      link(kDejaVu + QString::fromUtf8(name), dir.filePath(QString::fromUtf8(name)));
    }
    for (const char* name : {"Cantarell-Bold.otf", "Cantarell-ExtraBold.otf", "Cantarell-Light.otf",
                             "Cantarell-Regular.otf", "Cantarell-Thin.otf"}) {
      link(kCantarell + QString::fromUtf8(name), dir.filePath(QString::fromUtf8(name)));
    }
    // The collection is linked under an upper-case name to show that extensions match in any case.
    link(kWqy, dir.filePath(QStringLiteral("WQY-MICROHEI.TTC")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("nested")));
    link(kDejaVu + QStringLiteral("DejaVuSansMono.ttf"),
         dir.filePath(QStringLiteral("nested/DejaVuSansMono.ttf")));

    // Three broken files with font extensions: random bytes, the first 40 bytes of a real font,
    // and an empty collection.
    write(dir.filePath(QStringLiteral("garbage.ttf")), QByteArray(300, 'x'));
    QFile cantarell(kCantarell + QStringLiteral("Cantarell-Regular.otf"));
    ASSERT_TRUE(cantarell.open(QIODevice::ReadOnly));
    write(dir.filePath(QStringLiteral("truncated.otf")), cantarell.read(40));
    write(dir.filePath(QStringLiteral("empty.ttc")), QByteArray());
    write(dir.filePath(QStringLiteral("readme.txt")), "not a font");
  }
  // The logger is reset again after each test, since its log folder is removed with the fixture.
  void TearDown() override { AppLogger::instance().resetForTesting(); }

  static void link(const QString& target, const QString& at) {
    ASSERT_TRUE(QFile::exists(target)) << target.toStdString() << " comes with the Debian font packages";
    ASSERT_TRUE(QFile::link(target, at));
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Keeps only messages with the "[字体]" prefix, so other log output does not change the counts
  // compared below.
  QStringList fontLogLines() const {
    QStringList out;
    for (const QString& line : test::readLines(*AppLogger::instance().logFilePath())) {
      const QString message = test::logMessage(line);
      if (message.startsWith(QStringLiteral("[字体]"))) out << message;
    }
    return out;
  }
  QString path(const QString& name) const { return QDir(fonts_.path()).filePath(name); }

  QTemporaryDir fonts_;
  QTemporaryDir logs_;
};

TEST_F(FontServiceTest, ListsFamiliesWithStylesInSlotOrderAndSkipsBrokenFiles) {
  // The second folder does not exist and adds nothing. 1033 is the name language id, the one
  // languageIdForLocale gives for an empty locale.
  FontService service({{fonts_.path(), QStringLiteral("/no/such/folder")}, true, {}, 1033});
  const std::vector<FontFamily> families = test::runTask(service.listFamilies());

  std::vector<QString> names;
  for (const FontFamily& f : families) names.push_back(f.name);
  EXPECT_EQ(names,
            (std::vector<QString>{"Cantarell", "DejaVu Sans", "DejaVu Sans Mono", "WenQuanYi Micro Hei"}));

  // The five Cantarell files and the five DejaVu Sans files each collapse into one family by the
  // family name read from the file.
  const FontFamily& cantarell = families[0];
  // Files in name order; the first of each slot wins: Bold before ExtraBold, Light before Thin.
  EXPECT_EQ(cantarell.styles, (std::vector<FontStyleInfo>{{"常规", "Regular", path("Cantarell-Regular.otf")},
                                                          {"细", "Light", path("Cantarell-Light.otf")},
                                                          {"加粗", "Bold", path("Cantarell-Bold.otf")}}));
  EXPECT_FALSE(cantarell.supportsCjk);

  const FontFamily& dejavu = families[1];
  std::vector<QString> keys;
  for (const FontStyleInfo& s : dejavu.styles) keys.push_back(s.key);
  // Slot order is regular, light, bold, regular italic, bold italic; ExtraLight fills the light
  // slot and the two Oblique files fill the italic ones.
  EXPECT_EQ(keys, (std::vector<QString>{"常规", "细", "加粗", "常规斜体", "加粗斜体"}));
  EXPECT_EQ(dejavu.styles[4].styleName, QStringLiteral("Bold Oblique"));
  EXPECT_EQ(dejavu.styles[4].path, path("DejaVuSans-BoldOblique.ttf"));

  EXPECT_EQ(families[2].styles.at(0).path, path("nested/DejaVuSansMono.ttf"));  // found in a subfolder
  EXPECT_TRUE(families[3].supportsCjk);
  EXPECT_EQ(families[3].styles.at(0).path, path("WQY-MICROHEI.TTC"));  // extension in any case

  const QStringList lines = fontLogLines();
  // 15 files are counted: five DejaVu Sans, five Cantarell, the collection, the nested Mono and
  // the three broken ones. The missing folder and readme.txt add none. They merge into the 4
  // families listed above.
  EXPECT_TRUE(lines.contains(QStringLiteral("[字体] 枚举到 15 个字体文件，合并为 4 个家族")))
      << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("[字体] 家族: DejaVu Sans CJK=false 样式=5")));
  EXPECT_TRUE(lines.contains(QStringLiteral("[字体] 家族: WenQuanYi Micro Hei CJK=true 样式=1")));
  for (const char* broken : {"garbage.ttf", "truncated.otf", "empty.ttc"}) {
    // Each broken file is named in exactly one log line, and the listing goes on without it.
    EXPECT_EQ(lines.filter(path(broken)).size(), 1) << broken << " is skipped with a log line";
  }

  // Listed once: the same list again, without scanning or logging again.
  EXPECT_EQ(test::runTask(service.listFamilies()), families);
  // An unchanged count of font log lines shows that the second call neither rescanned nor logged.
  EXPECT_EQ(fontLogLines().size(), lines.size());
}

TEST_F(FontServiceTest, FlatFoldersAreNotSearchedBelowAndNoFontsMeanAnEmptyList) {
  // false turns off the search below the given folders, so the nested Mono is not found.
  FontService flat({{fonts_.path()}, false, {}, 1033});
  for (const FontFamily& f : flat.families()) EXPECT_NE(f.name, QStringLiteral("DejaVu Sans Mono"));

  FontService none({{QStringLiteral("/no/such/folder")}, true, {}, 1033});
  EXPECT_TRUE(none.families().empty());
  // With no families the default index is still 0.
  EXPECT_EQ(FontService::defaultFamilyIndex(none.families()), 0);
}

TEST_F(FontServiceTest, LoadCachesFontsAndReportsBrokenOnes) {
  FontService service({{}, true, {}, 1033});
  const auto first = service.load(path("DejaVuSans.ttf"));
  // The same pointer comes back, so the second load reuses the first font object.
  EXPECT_EQ(service.load(path("DejaVuSans.ttf")), first);
  EXPECT_GT(first->cmapLookup(U'A'), 0u);
  EXPECT_THROW(service.load(path("garbage.ttf")), FontFormatError);
  // A missing file is reported with the same FontFormatError as an unreadable one.
  EXPECT_THROW(service.load(path("missing.ttf")), FontFormatError);
}

TEST_F(FontServiceTest, FallbacksAreTheFirstThreeCandidatesThatMapCjk) {
  // A missing file, a broken one and DejaVu Sans, which maps no CJK, are passed over. Of the four
  // CJK fonts that follow, only the first three are kept and the Bold one is left out.
  FontService service({{},
                       true,
                       {path("missing.ttc"), path("garbage.ttf"), path("DejaVuSans.ttf"), kWqy, kNotoCjk,
                        kNotoSerifCjk, kNotoCjkBold},
                       1033});
  const auto& fallbacks = service.loadFallbacks();
  ASSERT_EQ(fallbacks.size(), 3u);
  // Fallbacks are the very objects load returns, so they come from the same cache.
  EXPECT_EQ(fallbacks[0], service.load(kWqy));
  EXPECT_EQ(fallbacks[1], service.load(kNotoCjk));
  EXPECT_EQ(fallbacks[2], service.load(kNotoSerifCjk));
  EXPECT_EQ(service.loadFallback(), fallbacks[0]);
  // The log line reports three fallback candidates.
  EXPECT_TRUE(fontLogLines().contains(QStringLiteral("[字体] 兜底字体候选: 3 个")));

  // With no candidate that maps CJK, the list is empty, loadFallback gives nullptr and a line
  // saying no CJK fallback font was found is logged.
  FontService without({{}, true, {path("DejaVuSans.ttf")}, 1033});
  EXPECT_TRUE(without.loadFallbacks().empty());
  EXPECT_EQ(without.loadFallback(), nullptr);
  EXPECT_TRUE(fontLogLines().contains(QStringLiteral("[字体] 未找到 CJK 兜底字体")));
}

TEST(FontServiceRulesTest, StyleKinds) {
  struct Row {
    const char* name;
    FontStyleKind kind;
    const char* key;
  };
  using enum FontBaseStyle;
  // Style names match in any case. Light wins over bold when both appear, Medium counts as
  // regular, SemiBold, Black and HEAVY count as bold, and an empty name counts as regular. Keys
  // add 斜体 to the weight word for italic, so {true, bold} gives 加粗斜体.
  const std::vector<Row> rows = {
      {"Regular", {false, regular}, "常规"},      {"", {false, regular}, "常规"},
      {"Bold Oblique", {true, bold}, "加粗斜体"}, {"SemiBold", {false, bold}, "加粗"},
      {"Medium", {false, regular}, "常规"},       {"Light Italic", {true, light}, "细斜体"},
      {"ExtraLight", {false, light}, "细"},       {"Thin", {false, light}, "细"},
      {"Black", {false, bold}, "加粗"},           {"HEAVY", {false, bold}, "加粗"},
      {"Italic", {true, regular}, "常规斜体"},    {"Bold Light", {false, light}, "细"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(FontService::styleKind(QString::fromUtf8(r.name)), r.kind) << r.name;
    EXPECT_EQ(FontService::styleKey(r.kind), QString::fromUtf8(r.key)) << r.name;
  }
}

TEST(FontServiceRulesTest, CjkDetectionAndDefaultFamily) {
  EXPECT_TRUE(FontService::looksCjk(QStringLiteral("Noto Sans CJK JP")));
  // Family name and path are checked together; here only the path part marks it as CJK.
  EXPECT_TRUE(FontService::looksCjk(QStringLiteral("Foo C:\\Windows\\Fonts\\msyh.ttc")));
  EXPECT_TRUE(FontService::looksCjk(QStringLiteral("微软雅黑")));
  EXPECT_FALSE(FontService::looksCjk(QStringLiteral("DejaVu Sans /usr/share/fonts/DejaVuSans.ttf")));

  auto family = [](const char* name, bool cjk) { return FontFamily{QString::fromUtf8(name), {}, cjk}; };
  struct Row {
    std::vector<FontFamily> families;
    int index;
  };
  // The flag decides, not the name: 黑体 marked non-CJK leaves index 0. The choice is not simply the
  // first CJK family: Noto Sans CJK SC is taken over AR PL UMing, and SimSun over Microsoft YaHei.
  const std::vector<Row> rows = {
      {{family("Arial", false), family("AR PL UMing", true), family("Noto Sans CJK SC", true)}, 2},
      {{family("Arial", false), family("Droid Sans Fallback", true)}, 1},
      {{family("Arial", false), family("黑体", false), family("DejaVu", false)}, 0},
      {{family("A", false), family("SimSun", true), family("Microsoft YaHei", true)}, 1},
      {{}, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(FontService::defaultFamilyIndex(r.families), r.index);
}

TEST(FontServiceRulesTest, NameLanguageFromLocale) {
  // Simplified Chinese gives 2052 and Taiwan, Hong Kong and Macau give 1028; other or empty
  // locales give 1033.
  const std::vector<std::pair<QString, int>> rows = {{"zh_CN", 2052}, {"zh_TW", 1028}, {"zh_HK", 1028},
                                                     {"zh_MO", 1028}, {"ja_JP", 1041}, {"ko_KR", 1042},
                                                     {"de_DE", 1033}, {"", 1033}};
  for (const auto& [locale, id] : rows)
    EXPECT_EQ(FontNameReader::languageIdForLocale(locale), id) << locale.toStdString();
}

TEST(FontServiceRulesTest, NameReaderReadsCollectionsAndNameTablesBeyondTheFirst64KiB) {
  // Noto Sans CJK keeps its name table far into a 19 MB collection.
  const auto cjk = FontNameReader::read(kNotoCjk, 1033);
  ASSERT_TRUE(cjk);
  EXPECT_EQ(cjk->family, QStringLiteral("Noto Sans CJK JP"));
  EXPECT_EQ(cjk->style, QStringLiteral("Regular"));
  // 2052 is the id given for zh_CN, and for it the collection returns its Chinese family name.
  const auto chinese = FontNameReader::read(kWqy, 2052);
  ASSERT_TRUE(chinese);
  EXPECT_EQ(chinese->family, QStringLiteral("文泉驿微米黑"));  // the name for the language asked for
  EXPECT_THROW(FontNameReader::read(QStringLiteral("/no/such/font.ttf"), 1033), FontFormatError);
}

}  // namespace
}  // namespace orbel
