// The settings page on real holders: its controls change the stored settings at once, it
// follows changes made elsewhere, and it re-translates itself when the language changes.
#include "features/settings/settings_page.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "core/ui/appearance_controller.h"
#include "l10n/app_localizations.h"
#include "settings_ui_fixture.h"

namespace orbel::test {
namespace {

class SettingsPageTest : public SettingsUiTest {
 protected:
  // Builds the page on the fixture's real settings, connection, document and profile cache.
  std::unique_ptr<SettingsPage> makePage() {
    return std::make_unique<SettingsPage>(*settings, *connection, *document, cache);
  }
};

TEST_F(SettingsPageTest, LanguageDropDownListsTheLanguagesAndStoresTheChoice) {
  auto page = makePage();
  auto* language = find<QComboBox>(*page, "settingsLanguage");
  ASSERT_NE(language, nullptr);
  QStringList entries;
  for (int i = 0; i < language->count(); ++i) entries << language->itemText(i);
  // Follow system comes first, then each language under its own name.
  EXPECT_EQ(entries, (QStringList{"Follow system", "English", "中文", "Deutsch", "Français", "Italiano",
                                  "日本語", "한국어", "Português", "Русский", "العربية"}));
  EXPECT_EQ(language->currentText(), QStringLiteral("Follow system"));

  // Closed drop-down, keyboard: each step is a choice.
  const std::vector<std::pair<Qt::Key, std::optional<QString>>> steps{{Qt::Key_Down, QStringLiteral("en")},
                                                                      {Qt::Key_Down, QStringLiteral("zh")},
                                                                      {Qt::Key_End, QStringLiteral("ar")},
                                                                      {Qt::Key_Home, std::nullopt}};
  for (const auto& [key, expected] : steps) {
    QTest::keyClick(language, key);
    EXPECT_EQ(settings->state().locale(), expected) << key;
  }

  // A locale stored elsewhere is shown.
  settings->setLocale(QStringLiteral("ru"));
  EXPECT_EQ(language->currentText(), QStringLiteral("Русский"));
  settings->setLocale(std::nullopt);
  EXPECT_EQ(language->currentText(), QStringLiteral("Follow system"));
}

TEST_F(SettingsPageTest, ChipsSelectThemeAndUnitsAndFollowTheHolder) {
  auto page = makePage();
  // A fresh page shows the light theme and mm/min, the stored defaults.
  EXPECT_TRUE(find<QAbstractButton>(*page, "themeLight")->isChecked());
  EXPECT_TRUE(find<QAbstractButton>(*page, "unitMmPerMin")->isChecked());
  struct Row {
    const char* chip;
    ThemeMode theme;
    UnitSystem unit;
  };
  // Theme and unit chips are independent: each click changes only its own setting, and the clicked
  // chip becomes the checked one.
  const std::vector<Row> rows{
      {"themeDark", ThemeMode::dark, UnitSystem::mmPerMin},
      {"unitMmPerSec", ThemeMode::dark, UnitSystem::mmPerSec},
      {"themeSystem", ThemeMode::system, UnitSystem::mmPerSec},
      {"themeLight", ThemeMode::light, UnitSystem::mmPerSec},
      {"unitMmPerMin", ThemeMode::light, UnitSystem::mmPerMin},
  };
  for (const Row& row : rows) {
    auto* chip = find<QAbstractButton>(*page, row.chip);
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(settings->state().themeMode(), row.theme) << row.chip;
    EXPECT_EQ(settings->state().unitSystem(), row.unit) << row.chip;
    EXPECT_TRUE(chip->isChecked()) << row.chip;
  }
  EXPECT_EQ(find<QAbstractButton>(*page, "unitMmPerSec")->text(), QStringLiteral("mm/s"));

  // Values set on the holder move the check to the matching chips.
  settings->setThemeMode(ThemeMode::dark);
  settings->setUnitSystem(UnitSystem::mmPerSec);
  EXPECT_TRUE(find<QAbstractButton>(*page, "themeDark")->isChecked());
  EXPECT_FALSE(find<QAbstractButton>(*page, "themeLight")->isChecked());
  EXPECT_TRUE(find<QAbstractButton>(*page, "unitMmPerSec")->isChecked());
}

TEST_F(SettingsPageTest, AdvancedSectionHoldsToleranceAndLogging) {
  // The file manager is a script that writes down the folder it was asked to open, then fails,
  // so the logger's line about it shows the whole call has ended.
  const QString opened = logDir.filePath(QStringLiteral("opened.txt"));
  const QString script = logDir.filePath(QStringLiteral("file-manager.sh"));
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes its first argument, the folder it was asked to open, into opened.txt and
    // exits with status 3.
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit 3\n").arg(opened).toUtf8());
  }
  // The script needs the execute bit to run as the file manager.
  QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  AppLogger::instance().setFileManagerForTesting(script);

  auto page = makePage();
  page->show();
  auto* section = find(*page, "settingsAdvancedSection");
  auto* toggle = find<QToolButton>(*page, "settingsAdvanced");
  ASSERT_NE(section, nullptr);
  // The advanced section starts collapsed, and the toggle shows and hides it.
  EXPECT_FALSE(section->isVisible());
  EXPECT_EQ(toggle->text(), QStringLiteral("Advanced"));
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_TRUE(section->isVisible());
  // The tolerance row is found inside the section by its object name.
  EXPECT_NE(find(*section, "CurveToleranceRow"), nullptr);

  auto* verbose = find<QCheckBox>(*section, "settingsVerboseLog");
  // Verbose logging also sets the logger's minimum level: debug when on, info when off.
  QTest::keyClick(verbose, Qt::Key_Space);
  EXPECT_TRUE(settings->state().verboseLogging());
  EXPECT_EQ(AppLogger::instance().minLevel(), LogLevel::debug);
  QTest::keyClick(verbose, Qt::Key_Space);
  EXPECT_FALSE(settings->state().verboseLogging());
  EXPECT_EQ(AppLogger::instance().minLevel(), LogLevel::info);
  settings->setVerboseLogging(true);
  EXPECT_TRUE(verbose->isChecked());

  auto* openLogDir = find<QPushButton>(*section, "settingsOpenLogDir");
  EXPECT_EQ(openLogDir->text(), QStringLiteral("Open log folder"));
  EXPECT_FALSE(openLogDir->icon().isNull());
  QTest::mouseClick(openLogDir, Qt::LeftButton);
  // The logger's file path is dereferenced as present, and the folder expected to be opened is
  // that file's directory.
  const QString logFile = *AppLogger::instance().logFilePath();
  // Polls the log for the line the logger writes after the script fails; only then is opened.txt
  // sure to be complete.
  ASSERT_TRUE(
      waitUntil([&] { return readLines(logFile).join('\n').contains(QStringLiteral("打开日志目录失败")); }));
  EXPECT_EQ(readLines(opened), QStringList{QFileInfo(logFile).absolutePath()});

  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_FALSE(section->isVisible());
}

TEST_F(SettingsPageTest, ChoosingALanguageRetranslatesThePageWithoutARestart) {
  // As in the program: the appearance controller installs the catalogue the settings ask for.
  AppearanceController appearance(*settings, nullptr);
  auto page = makePage();
  page->show();
  auto* title = find<QLabel>(*page, "settingsTitle");
  auto* language = find<QComboBox>(*page, "settingsLanguage");
  auto* quick = find<QPushButton>(*page, "settingsParkingQuick");
  ASSERT_EQ(title->text(), QStringLiteral("Settings"));

  // Each row picks a language by its native name. It expects the page title, the parking
  // quick-pick button text and the layout direction in that language. Arabic switches to
  // right-to-left, and its button text is not checked.
  const std::vector<std::tuple<const char*, const char*, const char*, Qt::LayoutDirection>> rows{
      {"Deutsch", "Einstellungen", "Schnellauswahl", Qt::LeftToRight},
      {"العربية", "الإعدادات", nullptr, Qt::RightToLeft},
      {"English", "Settings", "Quick pick", Qt::LeftToRight},
  };
  for (const auto& [name, expectedTitle, expectedQuick, direction] : rows) {
    const int index = language->findText(QString::fromUtf8(name));
    ASSERT_GE(index, 0) << name;
    // Through the open list, as a pointer user picks it.
    language->showPopup();
    QAbstractItemView* view = language->view();
    ORBEL_ASSERT_SOON(view->isVisible());
    // visualRect gives the item's rectangle in the list's viewport, so the click lands at its
    // centre.
    const QRect item = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    // Retranslation happens after the choice, so the check waits for the title to change.
    ORBEL_EXPECT_SOON_EQ(title->text(), QString::fromUtf8(expectedTitle));
    if (expectedQuick) {
      EXPECT_EQ(quick->text(), QString::fromUtf8(expectedQuick));
    }
    ORBEL_EXPECT_SOON_EQ(page->layoutDirection(), direction);
    // The first entry is re-read from the current catalogue, so Follow system is translated too.
    EXPECT_EQ(language->itemText(0), AppLocalizations::of().settingsLanguageSystem());
  }
  // The last row chose English, which is stored as en.
  EXPECT_EQ(settings->state().locale(), QStringLiteral("en"));
}

}  // namespace
}  // namespace orbel::test
