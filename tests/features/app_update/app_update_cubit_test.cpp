/*
 * Drives the update holder end to end against a loopback HTTP server that serves the update
 * catalogue and the installer, with a recording fake in place of the operating system. Each test
 * builds a holder through make(), which wires in the settings cubit, a repository pointed at the
 * served config path, and a FakePlatform. That FakePlatform shares one PlatformRecord with the
 * fixture, so tests can preset the platform's answers and later read back what was verified,
 * launched, opened or exited. Checks and installs are coroutines run to completion with runTask.
 * Results are judged from the holder's state, the settings cubit, the download folder and the
 * update-tagged lines of the log file.
 */
#include "features/app_update/app_update_cubit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "core/logging/app_logger.h"
#include "support/loopback_http_server.h"
#include "support/test_support.h"

namespace orbel {
namespace {

using nlohmann::json;
using test::LoopbackHttpServer;
using test::runTask;
using test::waitUntil;

// Key of the catalogue's updates object that the holder reads; entries under any other key are
// ignored, as the last part of the first test shows.
const QString kKey = QStringLiteral("ruva_orbel_windows");
// Path where each test publishes its catalogue; serving it again replaces the previous body, so
// one holder can see several catalogues in turn.
const QString kConfigPath = QStringLiteral("/v1/configs/ruva_orbel/config.json");

// What the holder asked of the operating system.
struct PlatformRecord {
  // Answer to supportsOneClick; a test that clears it expects the install to fail before any
  // download.
  bool oneClick = true;
  // Reported program folder; the fixture points it at a temporary directory, while a path that
  // does not exist makes the install refuse with the administrator text and no download.
  QString programFolder;
  // When set, verifyInstaller returns this text and the holder must not launch the installer or
  // exit.
  std::optional<QString> verifyFailure;
  // When set, launchInstaller returns this text, so the file has been verified and handed over but
  // the application must not exit.
  std::optional<QString> launchFailure;
  // Paths passed to verifyInstaller and launchInstaller in call order; the success test expects
  // both lists to be identical.
  QStringList verified;
  QStringList launched;
  // Contents of the launched file, read at launch time, proving the download was complete on disk
  // before the installer was started.
  QByteArray launchedBytes;
  QStringList launchArguments;
  // Set only when exitApplication is called; every refusal and failure row expects it to stay
  // empty.
  std::optional<int> exitCode;
  // URLs handed to openUrl; addresses the holder refuses must never appear here.
  QStringList opened;
};

// Platform double that records each request into the shared record and replies with the record's
// preset answers; it keeps no state of its own, so the fixture can change answers after the holder
// is built.
class FakePlatform : public AppUpdatePlatform {
 public:
  explicit FakePlatform(std::shared_ptr<PlatformRecord> record) : r_(std::move(record)) {}
  bool supportsOneClick() const override { return r_->oneClick; }
  QString programFolder() const override { return r_->programFolder; }
  std::optional<QString> verifyInstaller(const QString& path) override {
    r_->verified << path;
    return r_->verifyFailure;
  }
  std::optional<QString> launchInstaller(const QString& path, const QStringList& arguments) override {
    r_->launched << path;
    // Reads the file while it still exists; if it cannot be opened, launchedBytes keeps its
    // previous value.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) r_->launchedBytes = file.readAll();
    r_->launchArguments = arguments;
    return r_->launchFailure;
  }
  void exitApplication(int code) override { r_->exitCode = code; }
  // Always reports success, so any failure from openWebsite in these tests comes from the holder's
  // own address check.
  std::optional<QString> openUrl(const QUrl& url) override {
    r_->opened << url.toString();
    return std::nullopt;
  }

 private:
  std::shared_ptr<PlatformRecord> r_;
};

// Builds one enabled catalogue entry whose website is a fixed prefix followed by the version,
// which the store page test compares against; bin_url is added only when given, so entries without
// it carry no installer.
json entry(const std::string& type, const std::string& version, const std::string& binUrl = "") {
  json e = {{"enable", true}, {"type", type}, {"version", version}, {"website", "https://ruva/" + version}};
  if (!binUrl.empty()) e["bin_url"] = binUrl;
  return e;
}

// Wraps the entries as an updates object keyed by the platform key and serialises it as the served
// body; passing another key simulates a catalogue for a different platform.
QByteArray catalogue(const json& entries, const QString& key = kKey) {
  return QByteArray::fromStdString(json{{"updates", {{key.toStdString(), entries}}}}.dump());
}

// Builds the app's own identity from a channel type such as release_0 or debug_2, with the default
// version 7.0.1 that most rows compare against.
AppUpdateIdentity identity(const char* channelType, const char* version = "7.0.1") {
  return AppUpdateIdentity::from(AppChannel(QString::fromLatin1(version), QString::fromLatin1(channelType)));
}

class AppUpdateCubitTest : public ::testing::Test {
 protected:
  // The logger is reset and pointed at a fresh folder before anything logs, so updateLog() sees
  // only this test's lines.
  void SetUp() override {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
    platform->programFolder = programDir.path();
    openSettings();
  }
  // Destroys the holder before the settings cubit and the store it refers to, then resets the
  // logger so the next test starts clean.
  void TearDown() override {
    cubit.reset();
    settings.reset();
    store.reset();
    AppLogger::instance().resetForTesting();
  }

  // Reopens the settings file from disk to simulate a restart; the holder and cubit are dropped
  // first because each refers to the object destroyed after it.
  void openSettings() {
    cubit.reset();
    settings.reset();
    store.reset();
    store = runTask(SettingsStore::openAt(QDir(dataDir.path()).filePath("settings.json")));
    settings = std::make_unique<SettingsCubit>(store->latest(), *store);
  }

  // Replaces any earlier holder, so a returned reference is valid only until the next make() or
  // openSettings(); the FakePlatform shares the fixture's record, so later edits to platform reach
  // this holder.
  AppUpdateCubit& make(const AppUpdateIdentity& id = identity("release_0")) {
    AppUpdateCubit::Options options;
    options.platformKey = kKey;
    options.identity = id;
    options.repository = std::make_unique<AppUpdateRepository>(
        server.url(kConfigPath), LoopbackHttpServer::client(), downloadDir.path());
    options.platform = std::make_unique<FakePlatform>(platform);
    cubit = std::make_unique<AppUpdateCubit>(*settings, std::move(options));
    return *cubit;
  }

  // Collects the message part of every log line carrying the update tag, in file order; tests
  // compare whole sequences or just the last entry.
  QStringList updateLog() const {
    QStringList messages;
    for (const QString& line : test::readLines(*AppLogger::instance().logFilePath())) {
      if (line.contains(QStringLiteral("[更新]"))) messages << test::logMessage(line);
    }
    return messages;
  }

  // Lists the files in the download folder, used to prove that cancelled or refused installers are
  // deleted.
  QStringList downloads() const { return QDir(downloadDir.path()).entryList(QDir::Files); }

  QTemporaryDir logDir, dataDir, programDir, downloadDir;
  LoopbackHttpServer server;
  std::shared_ptr<PlatformRecord> platform = std::make_shared<PlatformRecord>();
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsCubit> settings;
  std::unique_ptr<AppUpdateCubit> cubit;
};

// Each row serves a catalogue, builds a fresh holder for the row's app channel and runs an
// automatic check. prompt is the build the popup would announce and latest is the build the red
// dot marks; they can differ, as in the first row, where a preview build earns only the dot.
TEST_F(AppUpdateCubitTest, FindsTheNewerBuildOnEachChannelRule) {
  struct Row {
    const char* name;
    const char* app;
    json entries;
    std::optional<QString> prompt;  // display of the prompt target
    std::optional<QString> latest;  // display of the dot target
  };
  const auto display = [](const char* channel, int number, RuvaVersion version) {
    return formatChannelVersion(QString::fromLatin1(channel), number, version);
  };
  const std::vector<Row> rows = {
      {"preview is no popup channel on release", "release_0",
       json::array({entry("release", "7.0.1"), entry("preview_1", "7.0.2")}), std::nullopt,
       display("preview", 1, {7, 0, 2})},
      {"same version on a higher release code", "release_0", json::array({entry("release_1", "7.0.1")}),
       display("release", 1, {7, 0, 1}), display("release", 1, {7, 0, 1})},
      {"older and equal builds", "release_0",
       json::array({entry("release", "7.0.0"), entry("release", "7.0.1")}), std::nullopt, std::nullopt},
      {"debug builds are for debug apps only", "release_0", json::array({entry("debug_3", "9.0.0")}),
       std::nullopt, std::nullopt},
      {"newest first: a newer preview beats a release", "preview_1",
       json::array({entry("release", "7.0.1"), entry("preview_2", "7.0.3"), entry("release", "7.0.2")}),
       display("preview", 2, {7, 0, 3}), display("preview", 2, {7, 0, 3})},
      {"release of the same version outranks a preview app", "preview_1",
       json::array({entry("preview_1", "7.0.1"), entry("release", "7.0.1")}),
       display("release", 0, {7, 0, 1}), display("release", 0, {7, 0, 1})},
      {"debug app sees debug builds", "debug_2",
       json::array({entry("debug_1", "7.0.2"), entry("debug_5", "7.0.1")}), display("debug", 1, {7, 0, 2}),
       display("debug", 1, {7, 0, 2})},
  };
  for (const Row& row : rows) {
    server.serve(kConfigPath, catalogue(row.entries));
    AppUpdateCubit& holder = make(identity(row.app));
    // check(true) is the automatic check, the only kind that leaves a prompt pending.
    runTask(holder.check(true));
    const AppUpdateState& s = holder.state();
    EXPECT_EQ(s.phase(), AppUpdatePhase::done) << row.name;
    EXPECT_EQ(s.promptTarget() ? std::optional(s.promptTarget()->display()) : std::nullopt, row.prompt)
        << row.name;
    EXPECT_EQ(s.latestTarget() ? std::optional(s.latestTarget()->display()) : std::nullopt, row.latest)
        << row.name;
    EXPECT_EQ(s.promptPending(), row.prompt.has_value()) << row.name;
    EXPECT_EQ(s.shouldPrompt(), row.prompt.has_value()) << row.name;
    // A check the user asked for never raises the automatic prompt.
    runTask(holder.check());
    EXPECT_FALSE(holder.state().promptPending()) << row.name;
  }
  // Only this platform's entries count.
  server.serve(kConfigPath, catalogue(json::array({entry("release", "9.0.0")}), "ruva_orbel_android"));
  runTask(make().check(true));
  EXPECT_FALSE(cubit->state().latestTarget());
}

// Two checks in a row write three lines each: the fetch with the config URL, the count of platform
// keys, then the outcome, which names the dot target when the popup channel has nothing newer.
TEST_F(AppUpdateCubitTest, CheckLogsItsOutcome) {
  server.serve(kConfigPath, catalogue(json::array({entry("release", "7.0.1"), entry("preview_1", "7.0.2")})));
  runTask(make().check(true));
  server.serve(kConfigPath, catalogue(json::array({entry("release", "7.1.0")})));
  runTask(cubit->check(true));
  const QString url = server.url(kConfigPath);
  EXPECT_EQ(updateLog(), (QStringList{
                             "[更新] 取远端配置 " + url,
                             "[更新] 配置里有 1 个平台更新渠道：" + kKey,
                             "[更新] v7.0.1 弹窗渠道无更新（红点渠道：" +
                                 formatChannelVersion("preview", 1, {7, 0, 2}) + "）",
                             "[更新] 取远端配置 " + url,
                             "[更新] 配置里有 1 个平台更新渠道：" + kKey,
                             "[更新] 有新版本：v7.0.1 → v7.1.0",
                         }));
}

// Each row first brings a holder to a state with a prompt target, then makes the next check fail:
// a 404 or an undecodable body gives the network text, while valid JSON of the wrong shape gives
// the format text. A failure must clear the earlier target and pending prompt and log the same
// text the user sees.
TEST_F(AppUpdateCubitTest, FailedChecksBecomeStateWithTheUserText) {
  struct Row {
    LoopbackHttpServer::Route route;
    QString text;
  };
  const std::vector<Row> rows = {
      {{404, "missing"}, "获取更新信息失败，请检查网络连接后重试。"},
      {{200, "\xFF\xFE"}, "获取更新信息失败，请检查网络连接后重试。"},
      {{200, "[1, 2]"}, "更新配置格式异常，请稍后重试。"},
  };
  for (const Row& row : rows) {
    server.serve(kConfigPath, catalogue(json::array({entry("release", "8.0.0")})));
    AppUpdateCubit& holder = make();
    runTask(holder.check(true));
    ASSERT_TRUE(holder.state().promptTarget());
    server.serve(kConfigPath, row.route);
    runTask(holder.check(true));
    EXPECT_EQ(holder.state().phase(), AppUpdatePhase::failed);
    EXPECT_EQ(holder.state().errorMessage(), row.text);
    EXPECT_FALSE(holder.state().promptTarget());
    EXPECT_FALSE(holder.state().promptPending());
    EXPECT_EQ(updateLog().last(), "[更新] " + row.text);
  }
  // Without a platform key nothing is fetched.
  AppUpdateCubit::Options options;
  options.platformKey = QString();
  options.repository = std::make_unique<AppUpdateRepository>(
      server.url(kConfigPath), LoopbackHttpServer::client(), downloadDir.path());
  // No identity or platform is set here; the check returns before any request and the phase stays
  // idle.
  AppUpdateCubit keyless(*settings, std::move(options));
  const int before = server.totalRequests();
  runTask(keyless.check(true));
  EXPECT_EQ(server.totalRequests(), before);
  EXPECT_EQ(keyless.state().phase(), AppUpdatePhase::idle);
}

// The first check is started without awaiting it and held until the server has seen its request,
// so the holder is in checking. While it runs, a second check, an internal check and a store page
// lookup must all return at once, and the request count after pumping events shows none of them
// fetched again.
TEST_F(AppUpdateCubitTest, OneCheckAtATimeAndNoneOutlivesTheHolder) {
  server.serve(kConfigPath, LoopbackHttpServer::Route{200, catalogue(json::array()), std::nullopt, false, 0});
  AppUpdateCubit& holder = make();
  auto first = [&]() -> QCoro::Task<void> { co_await holder.check(true); };
  auto running = first();
  ASSERT_TRUE(waitUntil([&] { return server.requestCount(kConfigPath) == 1; }));
  EXPECT_EQ(holder.state().phase(), AppUpdatePhase::checking);
  runTask(holder.check(true));
  EXPECT_EQ(runTask(holder.checkInternal()), std::nullopt);
  EXPECT_EQ(runTask(holder.storePageUrl()), std::nullopt);
  test::pumpEvents(std::chrono::milliseconds(50));
  EXPECT_EQ(server.requestCount(kConfigPath), 1);
  // Going away mid-check: the check ends without touching the holder.
  cubit.reset();
  // Running the first task to its end only after the reset is what exercises a check outliving its
  // holder.
  runTask(std::move(running));
}

// Skipping writes the signature into the holder's state, the settings cubit and the log; the flush
// persists it so openSettings() can reload it from disk.
TEST_F(AppUpdateCubitTest, ASkippedVersionStaysSkippedAfterARestart) {
  server.serve(kConfigPath, catalogue(json::array({entry("release", "7.2.0")})));
  runTask(make().check(true));
  ASSERT_TRUE(cubit->state().shouldPrompt());
  cubit->ignoreCurrent();
  EXPECT_EQ(cubit->state().ignoredSignature(), QStringLiteral("app=200:v7.2.0"));
  EXPECT_FALSE(cubit->state().shouldPrompt());
  EXPECT_EQ(settings->state().ignoredAppUpdate(), QStringLiteral("app=200:v7.2.0"));
  EXPECT_EQ(updateLog().last(), QStringLiteral("[更新] 客户忽略了更新 app=200:v7.2.0"));
  runTask(settings->flush());

  openSettings();  // a new run: the store is read from disk again
  AppUpdateCubit& restarted = make();
  // The new holder reads the skipped signature from settings when it is built, before any check
  // runs.
  EXPECT_EQ(restarted.state().ignoredSignature(), QStringLiteral("app=200:v7.2.0"));
  runTask(restarted.check(true));
  ASSERT_TRUE(restarted.state().promptTarget());
  // The same build is still found as the prompt target but is marked ignored, so shouldPrompt
  // stays false.
  EXPECT_TRUE(restarted.state().ignored());
  EXPECT_FALSE(restarted.state().shouldPrompt());

  // A later build is announced again; so is the same version on a higher channel code.
  for (const json& later : {entry("release", "7.2.1"), entry("release_1", "7.2.0")}) {
    server.serve(kConfigPath, catalogue(json::array({entry("release", "7.2.0"), later})));
    runTask(restarted.check(true));
    EXPECT_TRUE(restarted.state().shouldPrompt()) << later.dump();
    // consumePrompt marks the announced prompt as handled, so the next pass of the loop must raise
    // it anew.
    restarted.consumePrompt();
    EXPECT_FALSE(restarted.state().shouldPrompt());
  }
}

// A 300,000 byte installer is downloaded, verified and launched with the silent-install arguments,
// after which the holder asks the platform to exit with code 0.
TEST_F(AppUpdateCubitTest, OneClickDownloadsChecksAndStartsTheInstaller) {
  const QByteArray installer(300'000, 'I');
  server.serve("/setup.exe", installer);
  const json e = entry("release", "7.3.0", server.url("/setup.exe").toStdString());
  server.serve(kConfigPath, catalogue(json::array({e})));
  AppUpdateCubit& holder = make();
  runTask(holder.check(true));
  ASSERT_TRUE(holder.state().promptTarget() && holder.state().promptTarget()->hasInstaller());

  // Records the install phase and byte count of every state change; the first change must report
  // downloading with 0 bytes and the last must report launching.
  std::vector<std::pair<InstallPhase, qint64>> seen;
  const auto handle = holder.listen(
      [&](const AppUpdateState& s) { seen.emplace_back(s.installPhase(), s.installReceived()); });
  runTask(holder.installOneClick(*holder.state().promptTarget()));
  EXPECT_EQ(holder.state().installPhase(), InstallPhase::launching);
  EXPECT_EQ(holder.state().installReceived(), installer.size());
  EXPECT_EQ(holder.state().installTotal(), installer.size());
  ASSERT_EQ(platform->launched.size(), 1);
  // The same path is verified and then launched, so the file that runs is the one that was
  // checked.
  EXPECT_EQ(platform->verified, platform->launched);
  EXPECT_EQ(platform->launchedBytes, installer);
  EXPECT_TRUE(QFileInfo(platform->launched.front()).fileName().startsWith("ruva_orbel_setup_"));
  EXPECT_TRUE(platform->launched.front().endsWith(".exe"));
  EXPECT_EQ(platform->launchArguments, (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART",
                                                    "/NOCANCEL", "/CLOSEAPPLICATIONS"}));
  EXPECT_EQ(platform->exitCode, 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), (std::pair<InstallPhase, qint64>{InstallPhase::downloading, 0}));
  EXPECT_EQ(seen.back().first, InstallPhase::launching);
  // The probe file is gone again.
  EXPECT_TRUE(QDir(programDir.path()).entryList(QDir::Files).isEmpty());
}

// Each row resets the shared record, applies one fault and runs a one-click install. The download
// count shows which checks run before fetching (one-click support, an installer URL, a writable
// program folder) and which run after (signature, launch). No row may reach exitApplication.
TEST_F(AppUpdateCubitTest, OneClickRefusalsAndFailures) {
  server.serve("/setup.exe", QByteArray(1000, 'I'));
  // Builds a bare target; without an installer URL the holder must fail before contacting the
  // server.
  const auto target = [&](bool withInstaller) {
    AppUpdateEntry e;
    e.version = {7, 3, 0};
    e.website = "https://ruva/download";
    if (withInstaller) e.binUrl = server.url("/setup.exe");
    return e;
  };
  struct Row {
    const char* name;
    std::function<void(PlatformRecord&)> setUp;
    bool withInstaller;
    QString message;
    bool downloads;
  };
  const QString admin = QStringLiteral(
      "当前安装目录需要管理员权限，无法一键安装。请使用「浏览器下载」获取新版安装包后手动安装。");
  const std::vector<Row> rows = {
      {"unsigned installer", [](PlatformRecord& p) { p.verifyFailure = "安装包签名无效（0x800B0100）"; },
       true, "安装失败，请改用浏览器下载。（安装包签名无效（0x800B0100））", true},
      {"program folder not writable", [](PlatformRecord& p) { p.programFolder = "/nonexistent/orbel"; }, true,
       admin, false},
      {"no one-click here", [](PlatformRecord& p) { p.oneClick = false; }, true,
       "安装失败，请改用浏览器下载。（此平台不支持一键安装）", false},
      {"no installer", [](PlatformRecord&) {}, false, "安装失败，请改用浏览器下载。（没有安装包地址）",
       false},
      {"installer would not start", [](PlatformRecord& p) { p.launchFailure = "无法启动安装程序"; }, true,
       "安装失败，请改用浏览器下载。（无法启动安装程序）", true},
  };
  for (const Row& row : rows) {
    *platform = PlatformRecord{};
    platform->programFolder = programDir.path();
    row.setUp(*platform);
    AppUpdateCubit& holder = make();
    const int before = server.requestCount("/setup.exe");
    runTask(holder.installOneClick(target(row.withInstaller)));
    EXPECT_EQ(holder.state().installPhase(), InstallPhase::failed) << row.name;
    EXPECT_EQ(holder.state().installMessage(), row.message) << row.name;
    EXPECT_EQ(server.requestCount("/setup.exe") - before, row.downloads ? 1 : 0) << row.name;
    EXPECT_EQ(platform->exitCode, std::nullopt) << row.name;
    if (platform->verifyFailure) EXPECT_TRUE(platform->launched.isEmpty()) << row.name;
  }
  // A refused installer is not left lying around; one that would not start may be run by hand.
  EXPECT_EQ(downloads().size(), 1);
}

// The route sends 100,000 bytes; waiting for at least 4096 received bytes makes the cancel land
// mid-download, while the partial file already exists in the download folder.
TEST_F(AppUpdateCubitTest, CancellingADownloadLeavesNoFileBehind) {
  server.serve("/setup.exe",
               LoopbackHttpServer::Route{200, QByteArray(100'000, 'I'), std::nullopt, false, 4096});
  AppUpdateEntry e;
  e.version = {7, 3, 0};
  e.website = "https://ruva/download";
  e.binUrl = server.url("/setup.exe");
  AppUpdateCubit& holder = make();
  auto running = [&]() -> QCoro::Task<void> { co_await holder.installOneClick(e); };
  auto task = running();
  ASSERT_TRUE(waitUntil([&] { return holder.state().installReceived() >= 4096; }));
  EXPECT_EQ(holder.state().installPhase(), InstallPhase::downloading);
  EXPECT_EQ(downloads().size(), 1);
  // Cancelling must delete the partial file, return the phase to idle with no message, and skip
  // verification and launch.
  holder.cancelInstall();
  runTask(std::move(task));
  EXPECT_EQ(holder.state().installPhase(), InstallPhase::idle);
  EXPECT_FALSE(holder.state().installMessage());
  EXPECT_TRUE(downloads().isEmpty());
  EXPECT_TRUE(platform->verified.isEmpty());
  EXPECT_TRUE(platform->launched.isEmpty());
  EXPECT_EQ(updateLog().last(), QStringLiteral("[更新] 客户取消了一键安装"));
}

// The store page comes from the newest release entry's website only when it is https. A plain http
// website, or a catalogue with no release entry, yields nothing, and the latter logs a line naming
// the platform key.
TEST_F(AppUpdateCubitTest, StorePageAndBrowserTakeOnlyWebAddresses) {
  json page = entry("release", "7.5.0");
  server.serve(kConfigPath, catalogue(json::array({entry("release", "7.4.0"), page})));
  EXPECT_EQ(runTask(make().storePageUrl()), QStringLiteral("https://ruva/7.5.0"));
  EXPECT_EQ(updateLog().last(), QStringLiteral("[更新] 打开商店/下载页: https://ruva/7.5.0"));

  page["website"] = "http://ruva.example/7.5.0";
  server.serve(kConfigPath, catalogue(json::array({page})));
  EXPECT_EQ(runTask(cubit->storePageUrl()), std::nullopt);

  server.serve(kConfigPath, catalogue(json::array({entry("preview", "7.5.0")})));
  EXPECT_EQ(runTask(cubit->storePageUrl()), std::nullopt);
  EXPECT_EQ(updateLog().last(), "[更新] 配置里没有 " + kKey + " 可用的下载页地址");

  // Each of these addresses is not an https web address, so openWebsite returns an error text and
  // logs it without calling the platform.
  for (const char* refused : {"file:///C:/Windows/system32/calc.exe", "javascript:alert(1)",
                              "ms-settings:", "http://ruva.example/download", "C:\\setup.exe"}) {
    EXPECT_TRUE(cubit->openWebsite(QString::fromLatin1(refused))) << refused;
    EXPECT_TRUE(updateLog().last().startsWith(QStringLiteral("[更新] 打开浏览器失败: "))) << refused;
  }
  EXPECT_TRUE(platform->opened.isEmpty());
  // An https address passes through to the platform and openWebsite returns no error.
  EXPECT_EQ(cubit->openWebsite("https://ruva/download"), std::nullopt);
  EXPECT_EQ(platform->opened, QStringList{"https://ruva/download"});
}

// The internal check counts only debug builds newer than the app's own. A same-version debug build
// with a higher code and a newer release are both ignored. Among the newer debug builds the
// highest version wins, whatever its code.
TEST_F(AppUpdateCubitTest, InternalCheckLooksOnlyAtNewerDebugBuilds) {
  server.serve(kConfigPath, catalogue(json::array({entry("debug_4", "7.0.1"), entry("release", "9.0.0")})));
  AppUpdateCubit& holder = make(identity("debug_2"));
  EXPECT_EQ(runTask(holder.checkInternal()), std::nullopt);
  EXPECT_EQ(updateLog().last(), QStringLiteral("[更新] 内部检查：没有更高的调试版"));
  server.serve(kConfigPath, catalogue(json::array({entry("debug_1", "7.0.3"), entry("debug_9", "7.0.2")})));
  const auto newer = runTask(holder.checkInternal());
  ASSERT_TRUE(newer);
  EXPECT_EQ(newer->version, (RuvaVersion{7, 0, 3}));
  EXPECT_EQ(holder.state().phase(), AppUpdatePhase::done);
  EXPECT_EQ(updateLog().last(),
            "[更新] 内部检查：" + identity("debug_2").display() + " → " + newer->display());
}

}  // namespace
}  // namespace orbel
