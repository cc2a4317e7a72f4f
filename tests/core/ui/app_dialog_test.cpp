/*
 * Tests AppDialog's size rule as a pure function, then real dialogs over a 1280×720 main window
 * backed by a settings holder whose store has no file. The maximised flag lives in the shared
 * settings, so toggling it in one dialog resizes every open one and sets the size of dialogs
 * opened later. Further tests cover the close button, retranslation on a language change, and the
 * layout of VersionTransition.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QToolButton>

#include "core/settings/settings_cubit.h"
#include "core/ui/app_dialog.h"
#include "core/ui/version_transition.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_installer.h"
#include "support/test_support.h"

namespace orbel {
namespace {

TEST(AppDialogTest, ContentSizeTakesAShareOfTheWindowWithinItsBounds) {
  const struct {
    QSize window;
    bool maximized;
    QSize min;
    QSize max;
    QSize expected;
  } rows[] = {
      {{1280, 720}, false, {400, 300}, {2000, 2000}, {966, 422}},  // 1208 × 0.8, 528 × 0.8
      {{1280, 720}, true, {400, 300}, {2000, 2000}, {1147, 501}},  // × 0.95
      {{1280, 720}, false, {400, 300}, {800, 400}, {800, 400}},    // capped by the maximum
      {{800, 600}, false, {900, 500}, {2000, 2000}, {728, 408}},   // the minimum never beats the window
      {{600, 500}, false, {200, 300}, {2000, 2000}, {422, 300}},   // 246 lifted to the minimum
      {{50, 100}, true, {100, 100}, {2000, 2000}, {0, 0}},         // smaller than the margins
  };
  for (const auto& row : rows) {
    EXPECT_EQ(AppDialog::contentSize(row.window, row.maximized, row.min, row.max), row.expected)
        << row.window.width() << "x" << row.window.height();
  }
}

class AppDialogFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // English catalogue, so the tooltip texts below are the English ones.
    CatalogueInstaller::install(QStringLiteral("en"));
    // A store with no location, so nothing these dialogs change reaches the disk.
    store = test::runTask(SettingsStore::openAt(std::nullopt));
    settings = std::make_unique<SettingsCubit>(store->latest(), *store);
    // Same window as the first contentSize row, giving 966×422 content.
    window.resize(1280, 720);
  }

  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsCubit> settings;
  QMainWindow window;
};

TEST_F(AppDialogFrameTest, MaximisingOneDialogResizesEveryOpenOneAndIsRemembered) {
  auto* bodyA = new QLabel(QStringLiteral("a"));
  auto* bodyB = new QLabel(QStringLiteral("b"));
  AppDialog a(
      *settings, [] { return QStringLiteral("A"); }, bodyA, {400, 300}, {4000, 4000}, &window);
  AppDialog b(
      *settings, [] { return QStringLiteral("B"); }, bodyB, {400, 300}, {4000, 4000}, &window);
  EXPECT_EQ(bodyA->size(), QSize(966, 422));
  auto* toggle = a.findChild<QToolButton*>(QStringLiteral("AppDialogMaximize"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->toolTip(), QStringLiteral("Maximize window"));

  toggle->click();
  // The toggle writes the shared setting, and every open dialog follows it.
  EXPECT_TRUE(settings->state().dialogMaximized());
  EXPECT_EQ(bodyA->size(), QSize(1147, 501));
  EXPECT_EQ(bodyB->size(), QSize(1147, 501));
  EXPECT_EQ(toggle->toolTip(), QStringLiteral("Restore window"));

  // A dialog opened later starts maximised.
  auto* bodyC = new QLabel(QStringLiteral("c"));
  // Created after the toggle, so its size comes from the remembered setting.
  AppDialog c(
      *settings, [] { return QStringLiteral("C"); }, bodyC, {400, 300}, {4000, 4000}, &window);
  EXPECT_EQ(bodyC->size(), QSize(1147, 501));

  // Toggling from another dialog restores all of them, including the one that maximised them.
  b.findChild<QToolButton*>(QStringLiteral("AppDialogMaximize"))->click();
  EXPECT_FALSE(settings->state().dialogMaximized());
  EXPECT_EQ(bodyA->size(), QSize(966, 422));
}

TEST_F(AppDialogFrameTest, CloseButtonRejects) {
  AppDialog dialog(
      *settings, [] { return QStringLiteral("A"); }, new QLabel, {100, 100}, {400, 400}, &window);
  dialog.show();
  dialog.findChild<QToolButton*>(QStringLiteral("AppDialogClose"))->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(AppDialogFrameTest, TitleAndButtonTipsFollowALanguageChangeWhileOpen) {
  AppDialog dialog(
      *settings, [] { return AppLocalizations::of().cropTitle(); }, new QLabel, {100, 100}, {400, 400},
      &window);
  dialog.show();
  auto* title = dialog.findChild<QLabel*>(QStringLiteral("AppDialogTitle"));
  auto* close = dialog.findChild<QToolButton*>(QStringLiteral("AppDialogClose"));
  ASSERT_NE(title, nullptr);
  const QString english = title->text();
  EXPECT_EQ(english, AppLocalizations::of().cropTitle());

  // The LanguageChange event is then sent by hand, and the title provider is called again on it.
  CatalogueInstaller::install(QStringLiteral("de"));
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(&dialog, &change);
  EXPECT_EQ(title->text(), AppLocalizations::of().cropTitle());
  EXPECT_NE(title->text(), english);
  EXPECT_EQ(close->toolTip(), AppLocalizations::of().commonClose());
  // Back to English so later tests see English texts.
  CatalogueInstaller::install(QStringLiteral("en"));
}

TEST(VersionTransitionTest, ShowsTheNewVersionEmphasisedAboveTheCurrentOne) {
  VersionTransition transition(QStringLiteral("v2.1.0"), QStringLiteral("v2.0.3"));
  EXPECT_EQ(transition.newVersionLabel()->text(), QStringLiteral("v2.1.0"));
  EXPECT_EQ(transition.currentVersionLabel()->text(), QStringLiteral("v2.0.3"));
  EXPECT_EQ(transition.newVersionLabel()->font().weight(), QFont::DemiBold);
  EXPECT_EQ(transition.newVersionLabel()->palette().color(QPalette::WindowText),
            transition.palette().color(QPalette::Highlight));
  // adjustSize lays out the labels first, so their geometries can be compared.
  transition.adjustSize();
  // From top to bottom: new version, arrow, current version.
  EXPECT_LT(transition.newVersionLabel()->geometry().top(), transition.arrowLabel()->geometry().top());
  EXPECT_LT(transition.arrowLabel()->geometry().top(), transition.currentVersionLabel()->geometry().top());
}

}  // namespace
}  // namespace orbel
