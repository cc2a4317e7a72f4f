/*
 * Checks that AppearanceController carries the settings holder's theme mode and locale over to the
 * whole application. The theme shows in the palette and AppColors; the language shows in the
 * localizations, the layout direction, the font and the main window title. Each test opens a
 * settings store with no path and sets English and light mode before any controller exists. It
 * then changes a setting and reads the application-wide state back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include "core/settings/settings_cubit.h"
#include "core/theme/app_colors.h"
#include "core/theme/color_scheme.h"
#include "core/ui/appearance_controller.h"
#include "l10n/app_localizations.h"
#include "support/test_support.h"

namespace orbel {
namespace {

// Counts the language changes a screen would see.
class LanguageWatcher : public QWidget {
 public:
  // Compared against a count taken after the first events are pumped, so only the changes caused
  // by a locale switch are counted.
  int changes = 0;

 protected:
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::LanguageChange) ++changes;
    // Passed on so the base widget still handles every event.
    QWidget::changeEvent(event);
  }
};

class AppearanceControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = test::runTask(SettingsStore::openAt(std::nullopt));
    settings = std::make_unique<SettingsCubit>(store->latest(), *store);
    // Set before any controller is built, so every test starts from English in light mode.
    settings->setLocale(QStringLiteral("en"));
    settings->setThemeMode(ThemeMode::light);
  }
  void TearDown() override {
    // The controller is destroyed first, and the direction is reset because an Arabic run leaves
    // the whole application right-to-left for the next test.
    controller.reset();
    QApplication::setLayoutDirection(Qt::LeftToRight);
  }

  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsCubit> settings;
  QMainWindow window;
  std::unique_ptr<AppearanceController> controller;
};

TEST_F(AppearanceControllerTest, ThemeFollowsTheSetting) {
  controller = std::make_unique<AppearanceController>(*settings, &window);
  // Both expected colours come from the same seed, so the test checks which brightness was chosen,
  // not fixed colour values.
  const QColor seed = QColor::fromRgba(kSeedColor);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window),
            ColorScheme::fromSeed(seed, Brightness::light).surface);
  EXPECT_EQ(AppColors::of(), AppColors::light());

  settings->setThemeMode(ThemeMode::dark);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window),
            ColorScheme::fromSeed(seed, Brightness::dark).surface);
  EXPECT_EQ(AppColors::of(), AppColors::dark());
  EXPECT_EQ(controller->brightnessFor(ThemeMode::dark), Brightness::dark);
}

TEST_F(AppearanceControllerTest, LanguageFollowsTheSettingAndScreensAreTold) {
  LanguageWatcher screen;
  controller = std::make_unique<AppearanceController>(*settings, &window);
  // Pumped before taking the count, so events queued while the controller starts are not credited
  // to the locale switch.
  test::pumpEvents(std::chrono::milliseconds(20));
  const int before = screen.changes;

  settings->setLocale(QStringLiteral("ar"));
  test::pumpEvents(std::chrono::milliseconds(20));
  EXPECT_EQ(AppLocalizations::of().localeName(), QStringLiteral("ar"));
  EXPECT_EQ(controller->locale(), QStringLiteral("ar"));
  // Qt's own reaction to the new translator must not undo the direction.
  EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
  EXPECT_GT(screen.changes, before);
  EXPECT_TRUE(QApplication::font().families().contains(QStringLiteral("Noto Naskh Arabic")));

  // Going from Arabic to Chinese checks that the direction returns to left-to-right, not only that
  // it was set once.
  settings->setLocale(QStringLiteral("zh"));
  test::pumpEvents(std::chrono::milliseconds(20));
  EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(AppLocalizations::of().navAbout(), QStringLiteral("关于"));
  // The release build's title has no channel label, so it reads the same in every language.
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Ruva Orbel v7.0.1"));
}

}  // namespace
}  // namespace orbel
