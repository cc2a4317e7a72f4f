// The application update prompt and its install view on the real update holder, with the
// catalogue and the installer from a loopback HTTP server and the operating system stood in for.
#include "features/app_update/app_update_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

#include "core/logging/app_logger.h"
#include "core/ui/version_transition.h"
#include "features/app_update/app_update_cubit.h"
#include "l10n/catalogue_installer.h"
#include "support/loopback_http_server.h"
#include "support/test_support.h"

namespace orbel::test {
namespace {

using nlohmann::json;

// Platform key the holder looks up in the catalogue.
const QString kKey = QStringLiteral("ruva_orbel_windows");
// Catalogue path on the loopback server; only the restart test serves a catalogue there.
const QString kConfigPath = QStringLiteral("/config.json");

struct Os {
  bool oneClick = true;
  QString programFolder;
  // When set, openUrl still records the address but returns an error text, so the dialog must show
  // the address to the user instead.
  bool browserFails = false;
  QStringList opened;
  QStringList launched;
};

class StandInPlatform : public AppUpdatePlatform {
 public:
  explicit StandInPlatform(std::shared_ptr<Os> os) : os_(std::move(os)) {}
  bool supportsOneClick() const override { return os_->oneClick; }
  QString programFolder() const override { return os_->programFolder; }
  std::optional<QString> verifyInstaller(const QString&) override { return std::nullopt; }
  std::optional<QString> launchInstaller(const QString& path, const QStringList&) override {
    os_->launched << path;
    return std::nullopt;
  }
  void exitApplication(int) override {}
  std::optional<QString> openUrl(const QUrl& url) override {
    os_->opened << url.toString();
    if (os_->browserFails) return QStringLiteral("没有可用的浏览器");
    return std::nullopt;
  }

 private:
  std::shared_ptr<Os> os_;
};

// Lists the object names of visible, named buttons in child order; hidden or unnamed buttons are
// left out, so the expected lists describe what the user can see.
QStringList buttonNames(QWidget* dialog) {
  QStringList names;
  for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
    if (b->isVisible() && !b->objectName().isEmpty()) names << b->objectName();
  }
  return names;
}

// Clicks only a button that exists, is visible and is enabled, returning false otherwise so that
// ASSERT_TRUE fails instead of the click silently doing nothing.
bool click(QWidget* in, const char* name) {
  auto* button = in->findChild<QPushButton*>(QLatin1String(name));
  if (button == nullptr || !button->isVisible() || !button->isEnabled()) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

QString text(QWidget* in, const char* name) {
  return in->findChild<QLabel*>(QLatin1String(name))->text();
}

class AppUpdateDialogTest : public ::testing::Test {
 protected:
  // Installs the English translations so translated labels match the English expectations; the
  // target is the build every prompt announces, and the window is shown so that isVisible checks
  // on its children can report true.
  void SetUp() override {
    CatalogueInstaller::install(QStringLiteral("en"));
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
    os->programFolder = programDir.path();
    openSettings();
    target.channel = QStringLiteral("release");
    target.channelCode = 200;
    target.version = {7, 2, 0};
    target.date = QStringLiteral("2026-12-01");
    target.description = QStringLiteral("Sharper previews.");
    target.website = QStringLiteral("https://ruva.example/download");
    window.resize(900, 600);
    window.show();
  }
  // Dialogs are deleted before the holder they observe.
  void TearDown() override {
    closeDialogs();
    cubit.reset();
    AppLogger::instance().resetForTesting();
  }

  // Deletes every update dialog parented to the window, so each row of a table test starts with
  // none open.
  void closeDialogs() {
    for (AppUpdateDialog* d : window.findChildren<AppUpdateDialog*>()) delete d;
  }

  // Rebuilds the store and the settings cubit from the file on disk to simulate the next run; the
  // holder goes first because it refers to the cubit being replaced.
  void openSettings() {
    cubit.reset();
    settings.reset();
    store = runTask(SettingsStore::openAt(QDir(dataDir.path()).filePath("settings.json")));
    settings = std::make_unique<SettingsCubit>(store->latest(), *store);
  }

  // The identity is fixed at version 7.0.1 on release_0, which the version labels show as the
  // current version.
  AppUpdateCubit& make() {
    AppUpdateCubit::Options options;
    options.platformKey = kKey;
    options.identity =
        AppUpdateIdentity::from(AppChannel(QStringLiteral("7.0.1"), QStringLiteral("release_0")));
    options.repository = std::make_unique<AppUpdateRepository>(
        server.url(kConfigPath), LoopbackHttpServer::client(), downloadDir.path());
    options.platform = std::make_unique<StandInPlatform>(os);
    cubit = std::make_unique<AppUpdateCubit>(*settings, std::move(options));
    return *cubit;
  }

  // Presents a dialog for the fixture's target on the current holder, parented to the window so
  // closeDialogs() can find it.
  AppUpdateDialog* open(AppUpdateDialog::Mode mode = AppUpdateDialog::Mode::normal) {
    return AppUpdateDialog::present(*cubit, target, mode, &window);
  }

  QStringList downloads() const { return QDir(downloadDir.path()).entryList(QDir::Files); }

  QTemporaryDir logDir, dataDir, programDir, downloadDir;
  LoopbackHttpServer server;
  std::shared_ptr<Os> os = std::make_shared<Os>();
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsCubit> settings;
  std::unique_ptr<AppUpdateCubit> cubit;
  AppUpdateEntry target;
  QWidget window;
};

// The buttons depend on both platform one-click support and an installer URL on the target. With
// both, install and browser buttons appear; if either is missing, a single download button
// replaces them. Internal mode swaps ignore and later for cancel and shows the warning label
// instead of the version details.
TEST_F(AppUpdateDialogTest, PromptOffersWhatThePlatformAndTheTargetAllow) {
  make();
  const struct {
    const char* name;
    bool oneClick;
    bool installer;
    AppUpdateDialog::Mode mode;
    QStringList buttons;
  } rows[] = {
      {"one-click",
       true,
       true,
       AppUpdateDialog::Mode::normal,
       {"AppUpdateIgnore", "AppUpdateLater", "AppUpdateBrowser", "AppUpdateInstall"}},
      {"no installer in the catalogue",
       true,
       false,
       AppUpdateDialog::Mode::normal,
       {"AppUpdateIgnore", "AppUpdateLater", "AppUpdateDownloadNow"}},
      {"platform without one-click",
       false,
       true,
       AppUpdateDialog::Mode::normal,
       {"AppUpdateIgnore", "AppUpdateLater", "AppUpdateDownloadNow"}},
      {"internal",
       true,
       true,
       AppUpdateDialog::Mode::internal,
       {"AppUpdateCancel", "AppUpdateBrowser", "AppUpdateInstall"}},
  };
  for (const auto& row : rows) {
    os->oneClick = row.oneClick;
    target.binUrl = row.installer ? server.url("/setup.exe") : QString();
    AppUpdateDialog* dialog = open(row.mode);
    EXPECT_EQ(buttonNames(dialog), row.buttons) << row.name;
    const bool internal = row.mode == AppUpdateDialog::Mode::internal;
    EXPECT_EQ(text(dialog, "AppUpdateTitle"),
              internal ? QStringLiteral("Internal debug build") : QStringLiteral("New version available"))
        << row.name;
    EXPECT_EQ(dialog->findChild<QLabel*>("AppUpdateInternalWarning")->isVisible(), internal) << row.name;
    if (!internal) {
      auto* versions = dialog->findChild<VersionTransition*>("AppUpdateVersions");
      EXPECT_EQ(versions->newVersionLabel()->text(), QStringLiteral("New version: v7.2.0"));
      EXPECT_EQ(versions->currentVersionLabel()->text(), QStringLiteral("Current version: v7.0.1"));
      EXPECT_EQ(text(dialog, "AppUpdateReleaseDate"), QStringLiteral("Released: 2026-12-01"));
      EXPECT_EQ(text(dialog, "AppUpdateDescription"), QStringLiteral("Sharper previews."));
    } else {
      EXPECT_EQ(text(dialog, "AppUpdateInternalText"),
                QStringLiteral("An internal debug build is available (v7.2.0). Update now?"));
    }
    closeDialogs();
  }
}

// The route sends 100,000 bytes with a known total, so 4096 received bytes is 4.096 percent, shown
// as 4 in both the text and the progress bar value.
TEST_F(AppUpdateDialogTest, DownloadShowsProgressAndCancellingLeavesNoFile) {
  server.serve("/setup.exe",
               LoopbackHttpServer::Route{200, QByteArray(100'000, 'I'), std::nullopt, false, 4096});
  target.binUrl = server.url("/setup.exe");
  make();
  AppUpdateDialog* dialog = open();
  ASSERT_TRUE(click(dialog, "AppUpdateInstall"));
  ASSERT_TRUE(waitUntil([&] { return cubit->state().installReceived() >= 4096; }));
  EXPECT_EQ(text(dialog, "AppUpdateTitle"), QStringLiteral("Updating"));
  EXPECT_EQ(text(dialog, "AppUpdateInstallText"), QStringLiteral("Downloading… 4%"));
  EXPECT_EQ(dialog->findChild<QProgressBar*>("AppUpdateProgress")->value(), 4);
  EXPECT_EQ(text(dialog, "AppUpdateInstallHint"),
            QStringLiteral("The installer will open when the download finishes."));
  // During the download only the cancel button is visible.
  EXPECT_EQ(buttonNames(dialog), QStringList{"AppUpdateCancelInstall"});
  EXPECT_EQ(downloads().size(), 1);

  // Cancelling returns the dialog to the prompt instead of closing it, and no partial file or
  // launch remains.
  ASSERT_TRUE(click(dialog, "AppUpdateCancelInstall"));
  ASSERT_TRUE(waitUntil([&] { return cubit->state().installPhase() == InstallPhase::idle; }));
  EXPECT_TRUE(downloads().isEmpty());
  EXPECT_TRUE(os->launched.isEmpty());
  // Back at the prompt, which can start again.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(text(dialog, "AppUpdateTitle"), QStringLiteral("New version available"));
  EXPECT_TRUE(buttonNames(dialog).contains("AppUpdateInstall"));
}

// With no known total, the progress bar maximum is 0, which QProgressBar draws as a busy
// indicator, and the text drops the percentage; Escape cancels the download while the dialog stays
// open.
TEST_F(AppUpdateDialogTest, DownloadOfUnknownSizeIsIndeterminateAndEscapeCancelsIt) {
  server.serve("/setup.exe",
               LoopbackHttpServer::Route{200, QByteArray(100'000, 'I'), std::nullopt, true, 4096});
  target.binUrl = server.url("/setup.exe");
  make();
  AppUpdateDialog* dialog = open();
  ASSERT_TRUE(click(dialog, "AppUpdateInstall"));
  ASSERT_TRUE(waitUntil([&] { return cubit->state().installReceived() >= 4096; }));
  EXPECT_EQ(text(dialog, "AppUpdateInstallText"), QStringLiteral("Downloading…"));
  EXPECT_EQ(dialog->findChild<QProgressBar*>("AppUpdateProgress")->maximum(), 0);
  QTest::keyClick(dialog, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return cubit->state().installPhase() == InstallPhase::idle; }));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(downloads().isEmpty());
}

// An unwritable program folder makes the install fail before any download, so the dialog shows the
// administrator text with only the browser and close buttons; a browser failure then puts the
// website address in a notice.
TEST_F(AppUpdateDialogTest, FailedInstallOffersTheBrowserAndABrowserFailureNamesTheAddress) {
  server.serve("/setup.exe", QByteArray(1000, 'I'));
  target.binUrl = server.url("/setup.exe");
  os->programFolder = QStringLiteral("/nonexistent/orbel");  // not writable
  make();
  AppUpdateDialog* dialog = open();
  ASSERT_TRUE(click(dialog, "AppUpdateInstall"));
  ASSERT_TRUE(waitUntil([&] { return cubit->state().installPhase() == InstallPhase::failed; }));
  EXPECT_EQ(text(dialog, "AppUpdateInstallText"),
            QStringLiteral(
                "当前安装目录需要管理员权限，无法一键安装。请使用「浏览器下载」获取新版安装包后手动安装。"));
  EXPECT_EQ(buttonNames(dialog), (QStringList{"AppUpdateUseBrowser", "AppUpdateClose"}));
  EXPECT_EQ(server.requestCount("/setup.exe"), 0);

  os->browserFails = true;
  ASSERT_TRUE(click(dialog, "AppUpdateUseBrowser"));
  EXPECT_EQ(os->opened, QStringList{target.website});
  EXPECT_EQ(text(dialog, "AppUpdateNotice"),
            QStringLiteral("Could not open the browser. Please visit: https://ruva.example/download"));
  ASSERT_TRUE(click(dialog, "AppUpdateClose"));
  EXPECT_FALSE(dialog->isVisible());
}

// After the user skips the build through the dialog and the settings are flushed, the next run
// still finds the target but does not prompt for it.
TEST_F(AppUpdateDialogTest, SkippedVersionIsNotPromptedAfterARestart) {
  server.serve(kConfigPath,
               QByteArray::fromStdString(json{
                   {"updates",
                    {{kKey.toStdString(), json::array({{{"enable", true},
                                                        {"type", "release"},
                                                        {"version", "7.2.0"},
                                                        {"website", "https://ruva.example/download"}}})}}}}
                                             .dump()));
  runTask(make().check(true));
  ASSERT_TRUE(cubit->state().shouldPrompt());
  // The prompt is consumed and its target handed to the dialog, so the skip goes through the
  // dialog's ignore button rather than through the holder directly.
  cubit->consumePrompt();
  target = *cubit->state().promptTarget();
  AppUpdateDialog* dialog = open();
  ASSERT_TRUE(click(dialog, "AppUpdateIgnore"));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(settings->state().ignoredAppUpdate(), QStringLiteral("app=200:v7.2.0"));
  runTask(settings->flush());

  openSettings();  // the next run
  runTask(make().check(true));
  ASSERT_TRUE(cubit->state().promptTarget());
  EXPECT_FALSE(cubit->state().shouldPrompt());
}

}  // namespace
}  // namespace orbel::test
