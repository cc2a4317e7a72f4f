// Every screen in every language and both themes: nothing missing from the catalogue, every
// text fits its widget, every scene reaches its state, and the pictures are written.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "core/logging/app_logger.h"
#include "gallery_runner.h"
#include "gallery_scene.h"

namespace orbel::gallery {
namespace {

// The pointers refer to string literals, so each Look stays valid for the whole run.
struct Look {
  const char* locale;
  const char* theme;
};

class UiGalleryTest : public ::testing::TestWithParam<Look> {
 protected:
  // Each test logs into its own temporary directory, and TearDown resets the logger before logDir
  // is removed.
  void SetUp() override {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
  }
  void TearDown() override { AppLogger::instance().resetForTesting(); }
  QTemporaryDir logDir;
};

// Renders every scene at the parameter's locale and theme, and fails with the report's description
// when any check fails.
TEST_P(UiGalleryTest, EveryScreenFitsItsTexts) {
  QTemporaryDir out;
  GalleryOptions options;
  options.locale = QString::fromLatin1(GetParam().locale);
  options.theme = QString::fromLatin1(GetParam().theme);
  options.outDir = out.path();
  const GalleryReport report = runGallery(options);
  EXPECT_TRUE(report.ok()) << report.describe().join(QLatin1Char('\n')).toStdString();
  // One picture must be written per scene in the catalogue, so a scene that was skipped or failed
  // shows up here.
  EXPECT_EQ(report.written.size(), static_cast<qsizetype>(allScenes().size()));
  // Each picture must be larger than 1000 bytes, which rules out empty or near-empty images.
  for (const QString& file : report.written) EXPECT_GT(QFileInfo(file).size(), 1000) << file.toStdString();
}

// A narrow window puts the navigation at the bottom; the longest languages must still fit.
TEST(UiGalleryNarrowTest, LongLanguagesFitANarrowWindow) {
  QTemporaryDir logDir;
  AppLogger::instance().resetForTesting();
  AppLogger::instance().initAt(logDir.path());
  for (const char* locale : {"de", "ru", "fr", "pt"}) {
    GalleryOptions options;
    options.locale = QString::fromLatin1(locale);
    // The window is 700 wide and only the three shell scenes run; outDir is left unset.
    options.width = 700;
    options.only = {QStringLiteral("shell_home"), QStringLiteral("shell_about"),
                    QStringLiteral("shell_about_error_notice")};
    const GalleryReport report = runGallery(options);
    EXPECT_TRUE(report.ok()) << locale << "\n" << report.describe().join(QLatin1Char('\n')).toStdString();
  }
  AppLogger::instance().resetForTesting();
}

std::vector<Look> allLooks() {
  std::vector<Look> looks;
  // Ten locales times two themes gives 20 instances.
  for (const char* locale : {"ar", "de", "en", "fr", "it", "ja", "ko", "pt", "ru", "zh"}) {
    for (const char* theme : {"light", "dark"}) looks.push_back({locale, theme});
  }
  return looks;
}

INSTANTIATE_TEST_SUITE_P(AllLanguagesAndThemes, UiGalleryTest, ::testing::ValuesIn(allLooks()),
                         [](const ::testing::TestParamInfo<Look>& info) {
                           // Each instance is named after its locale and theme, for example
                           // "de_dark".
                           return std::string(info.param.locale) + "_" + info.param.theme;
                         });

}  // namespace
}  // namespace orbel::gallery
