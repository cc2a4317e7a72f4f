/*
 * Tests that installing a locale swaps both the app's own catalogue and Qt's translations and sets
 * the application's layout direction. They also check that a rejected locale changes nothing.
 * TearDown installs English after each test, so the global catalogue and translators a test
 * changes do not carry into the next one.
 */
#include "l10n/catalogue_installer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "l10n/app_localizations.h"

namespace orbel {
namespace {

// The standard "Cancel" button text as Qt's own catalogue gives it.
QString qtCancel() {
  // The lookup goes through whichever Qt translators are installed, so the result shows which Qt
  // catalogue is active.
  return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

class CatalogueInstallerTest : public ::testing::Test {
 protected:
  void TearDown() override { CatalogueInstaller::install(QStringLiteral("en")); }
};

TEST_F(CatalogueInstallerTest, InstallsCatalogueAndQtTranslationsAndSwapsThem) {
  const QString dir = CatalogueInstaller::qtTranslationsDir();
  // The test is skipped rather than failed when Qt's German file is absent, since both the loaded
  // flag and the translated button text depend on it.
  if (!QFileInfo::exists(dir + QStringLiteral("/qtbase_de.qm"))) {
    GTEST_SKIP() << "Qt's translations are not installed (qt6-translations-l10n)";
  }
  const auto german = CatalogueInstaller::install(QStringLiteral("de_DE"));
  EXPECT_TRUE(german.qtTranslationsLoaded);
  EXPECT_EQ(&AppLocalizations::of(), german.catalogue);
  EXPECT_EQ(AppLocalizations::of().localeName(), QLatin1String("de"));
  EXPECT_EQ(qtCancel(), QLatin1String("Abbrechen"));
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);

  // Portuguese and Chinese have only regional files in Qt.
  EXPECT_TRUE(CatalogueInstaller::install(QStringLiteral("pt")).qtTranslationsLoaded);
  EXPECT_TRUE(CatalogueInstaller::install(QStringLiteral("zh")).qtTranslationsLoaded);

  // Arabic is the case that switches the application to right-to-left layout.
  const auto arabic = CatalogueInstaller::install(QStringLiteral("ar"));
  EXPECT_TRUE(arabic.qtTranslationsLoaded);
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);

  // Back to English: Qt's own texts again, left to right.
  const auto english = CatalogueInstaller::install(QStringLiteral("en"));
  // No Qt translation is loaded for English, so Qt's built-in texts come back.
  EXPECT_FALSE(english.qtTranslationsLoaded);
  EXPECT_EQ(qtCancel(), QLatin1String("Cancel"));
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(AppLocalizations::of().localeName(), QLatin1String("en"));
}

TEST_F(CatalogueInstallerTest, MissingQtTranslationsStillInstallTheCatalogue) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  // The second argument replaces the directory searched for Qt's files. An empty directory means
  // no Qt translation is found, yet the app catalogue is still installed.
  const auto result = CatalogueInstaller::install(QStringLiteral("fr"), empty.path());
  EXPECT_FALSE(result.qtTranslationsLoaded);
  EXPECT_EQ(AppLocalizations::of().localeName(), QLatin1String("fr"));
  EXPECT_EQ(qtCancel(), QLatin1String("Cancel"));
}

TEST_F(CatalogueInstallerTest, UnsupportedLocaleChangesNothing) {
  CatalogueInstaller::install(QStringLiteral("it"));
  // The throw must come before anything is swapped, so Italian stays installed.
  EXPECT_THROW(CatalogueInstaller::install(QStringLiteral("he")), UnsupportedLocaleError);
  EXPECT_EQ(AppLocalizations::of().localeName(), QLatin1String("it"));
}

}  // namespace
}  // namespace orbel
