// The firmware holder with the real connection and runtime holders, the serial transport and the
// simulator on pseudo-terminals; the catalogue and the downloads come from a stand-in repository.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/logging/app_logger.h"
#include "core/settings/settings_cubit.h"
#include "core/settings/settings_store.h"
#include "features/device/connection_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/firmware/board_comeback_rig.h"
#include "features/firmware/firmware_bundle_fixture.h"
#include "features/firmware/firmware_cubit.h"
#include "features/firmware/firmware_repository.h"
#include "support/loopback_http_server.h"
#include "support/test_support.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

// Serves a catalogue and images from memory; either can be made to fail.
class FakeRepository : public FirmwareRepository {
 public:
  // Both fetch methods are overridden below and do not use this url.
  FakeRepository() : FirmwareRepository(QStringLiteral("http://127.0.0.1/config.json")) {}

  // catalogFetches lets tests count checks. A set failure is rethrown inside the coroutine, so it
  // reaches whoever awaits the task.
  QCoro::Task<FirmwareCatalog> fetchCatalog() override {
    ++catalogFetches;
    if (catalogFailure) std::rethrow_exception(catalogFailure);
    co_return FirmwareCatalog(catalog);  // a copy: QCoro moves from what co_return names
  }
  // at() throws std::out_of_range for a key with no image. Progress is reported at half and then
  // at full size, e.g. 10000 then 20000 for the grbl image, so the holder sees an intermediate
  // value.
  QCoro::Task<QByteArray> fetchBin(FirmwareBin bin, FirmwareDownloadProgress onProgress) override {
    if (binFailure) std::rethrow_exception(binFailure);
    const QByteArray image = images.at(bin.key);
    if (onProgress) {
      onProgress(image.size() / 2, image.size());
      onProgress(image.size(), image.size());
    }
    co_return image;
  }
  void dispose() override { disposed = true; }

  // The bundle is restricted to model 0x30 and appended, so offering twice adds a second bundle.
  // Bins and images are replaced by key, which restores anything a test erased.
  void offer(const BundleFixture& f) {
    FirmwareBundle bundle = f.bundle;
    bundle.modelSupported = FirmwareModelSet{{{0x30, 0x30}}};
    catalog.bundles.push_back(bundle);
    for (const FirmwareJob& job : f.jobs) {
      catalog.bins[job.bin.key] = job.bin;
      images[job.bin.key] = job.image;
    }
  }

  FirmwareCatalog catalog;
  std::map<QString, QByteArray> images;
  std::exception_ptr catalogFailure;
  std::exception_ptr binFailure;
  int catalogFetches = 0;
  bool disposed = false;
};

// Same as releaseBundle in the server header. The jobs hold copies of the bundle taken by
// threeImageBundle, so they are refreshed to carry the new version.
BundleFixture bundleOf(RuvaVersion version) {
  BundleFixture f = threeImageBundle(false);
  f.bundle.bundleVersion = version;
  for (FirmwareJob& job : f.jobs) job.bundle = f.bundle;
  return f;
}

class FirmwareCubitEndToEnd : public ::testing::Test {
 protected:
  // The logger is initialised before the settings so anything logged while opening them lands in
  // this test's log.
  void SetUp() override {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
    openSettings();
  }
  // The firmware holder was built on references to the connection, runtime and settings, so it is
  // closed before the runtime is detached and the connection closed.
  void TearDown() override {
    rig.reset();
    if (firmware) runTask(firmware->close());
    runtime.detach();
    if (connection) runTask(connection->close());
    AppLogger::instance().resetForTesting();
  }

  // The old SettingsCubit holds a reference to the current store, so it is destroyed before the
  // store is replaced.
  void openSettings() {
    settings.reset();
    store = runTask(SettingsStore::openAt(settingsDir.filePath(QStringLiteral("settings.json"))));
    settings = std::make_unique<SettingsCubit>(store->latest(), *store);
  }

  // Passing a source swaps in another repository; otherwise the holder gets the shared in-memory
  // one that tests change after construction.
  void makeHolders(sim::SimPtyHost& board, Comeback comeback = Comeback::newTerminal,
                   std::shared_ptr<FirmwareRepository> source = nullptr) {
    rig = std::make_unique<BoardComebackRig>(board, comeback);
    ConnectionCubit::Options options;
    // The list is read from the rig on each call, so ports that appear after the board comes back
    // are seen.
    options.listPorts = [this] { return rig->ports; };
    options.profileCache = &cache;
    connection = std::make_unique<ConnectionCubit>(std::move(options));
    FirmwareCubit::Options firmwareOptions;
    firmwareOptions.repository = source ? source : repository;
    firmwareOptions.timer = std::make_shared<ScaledDeviceTimer>();
    firmwareOptions.appChannel = QStringLiteral("release");
    firmwareOptions.appChannelDisplay = QStringLiteral("7.0.1");
    firmware = std::make_unique<FirmwareCubit>(*connection, runtime, *settings, firmwareOptions);
  }

  // Connects, attaches the runtime as the shell does, and waits for the automatic check.
  void connect() {
    // Connecting is asserted before attaching, since the runtime needs the live session.
    runTask(connection->connectUsb(rig->ports.front()), 20s);
    ASSERT_EQ(connection->state().phase, ConnectionPhase::connected);
    runtime.attach(connection->session().get());
    // The check may end in either phase, and tests inspect which one it was.
    ASSERT_TRUE(waitUntil([&] {
      const FirmwareCheckPhase phase = firmware->state().checkPhase;
      return phase == FirmwareCheckPhase::done || phase == FirmwareCheckPhase::failed;
    }));
  }

  QTemporaryDir logDir;
  QTemporaryDir settingsDir;
  QTemporaryDir cacheDir;
  GrblProfileCache cache{[this] { return cacheDir.path(); }};
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsCubit> settings;
  std::shared_ptr<FakeRepository> repository = std::make_shared<FakeRepository>();
  GrblRuntimeCubit runtime;
  std::unique_ptr<ConnectionCubit> connection;
  std::unique_ptr<FirmwareCubit> firmware;
  std::unique_ptr<BoardComebackRig> rig;
};

TEST_F(FirmwareCubitEndToEnd, PromptsOnConnectThenFlashesAndChecksAgain) {
  sim::SimPtyHost board(ownBoard());  // reports release 0 of v3.1.0
  const BundleFixture f = bundleOf({3, 2, 0});
  repository->offer(f);
  makeHolders(board);
  bool sawUpdatingWhileDisconnected = false;
  double lastProgress = 0;
  bool progressFell = false;
  // Records whether updating stayed set while the link was down, and whether overall progress ever
  // went backwards. The 1e-9 allows for float rounding, and lastProgress resets to 0 outside an
  // update.
  ListenerHandle watch = firmware->listen([&](const FirmwareState& s) {
    if (s.updating && connection->state().phase != ConnectionPhase::connected)
      sawUpdatingWhileDisconnected = true;
    if (s.updating && s.overallProgress() + 1e-9 < lastProgress) progressFell = true;
    lastProgress = s.updating ? s.overallProgress() : 0;
  });
  connect();

  const FirmwareState& checked = firmware->state();
  EXPECT_EQ(checked.checkPhase, FirmwareCheckPhase::done);
  // The board reports code 200 at v3.1.0 and the offered bundle is v3.2.0, so there is an update.
  // Its signature joins the code and version.
  EXPECT_EQ(checked.installedBundle, (BundleStatus{200, {3, 1, 0}}));
  EXPECT_TRUE(checked.hasUpdate());
  EXPECT_TRUE(checked.shouldPrompt());
  EXPECT_EQ(checked.signature(), QStringLiteral("bundle=200:v3.2.0"));
  // Consuming the prompt hides it without recording an ignore.
  firmware->consumePrompt();
  EXPECT_FALSE(firmware->state().shouldPrompt());

  runTask(firmware->flash(*checked.latest()), 60s);
  const FirmwareState& done = firmware->state();
  ASSERT_TRUE(done.succeeded) << done.failure.value_or(QString()).toStdString() << "\n"
                              << done.log.join('\n').toStdString();
  EXPECT_FALSE(done.updating);
  EXPECT_EQ(done.overallProgress(), 1.0);
  // The fixture has no ruva image, so the bytes written equal system plus grbl, 5000 + 20000.
  EXPECT_EQ(done.writeSent, f.totalBytes());
  // The fixture lists grbl before system, yet the system image is downloaded first.
  EXPECT_EQ(done.log.front(), QStringLiteral("下载 system_v1.3.0"));
  EXPECT_TRUE(done.log.contains(QStringLiteral("下载 grbl_v3.2.0")));
  EXPECT_EQ(done.log.back(), QStringLiteral("全部完成"));
  // The board dropped off during the restart; the holder kept its flash.
  EXPECT_TRUE(sawUpdatingWhileDisconnected);
  EXPECT_FALSE(progressFell);
  // Back on the new link: initialised, the runtime attached again, and checked again.
  EXPECT_EQ(connection->state().phase, ConnectionPhase::connected);
  EXPECT_TRUE(runtime.state().attached);
  // The check after the restart reads the new bundle, so no update and no prompt remain.
  EXPECT_EQ(done.installedBundle, (BundleStatus{200, {3, 2, 0}}));
  EXPECT_FALSE(done.hasUpdate());
  EXPECT_FALSE(done.promptPending);
  // The simulator recorded no protocol violations during the whole flash.
  board.withSim([](sim::EngraverSim& s) { EXPECT_TRUE(s.violations().empty()); });
}

TEST_F(FirmwareCubitEndToEnd, SkippedUpdateStaysSkippedAcrossRunsUntilANewerOneAppears) {
  sim::SimPtyHost board(ownBoard());
  repository->offer(bundleOf({3, 2, 0}));
  makeHolders(board);
  connect();
  ASSERT_TRUE(firmware->state().shouldPrompt());
  // Ignoring stores the current signature in the settings.
  firmware->ignoreCurrent();
  EXPECT_FALSE(firmware->state().shouldPrompt());
  EXPECT_EQ(settings->state().ignoredFirmware(), QStringLiteral("bundle=200:v3.2.0"));
  // Flushing writes the setting so the reopened store can read it back.
  runTask(settings->flush());

  // Next run: the setting is read back, and reconnecting the same board does not prompt.
  runTask(firmware->close());
  firmware.reset();
  runtime.detach();
  runTask(connection->disconnect());
  // A new store on the same file, so the ignored signature comes from disk.
  openSettings();
  makeHolders(board);
  // The ignored signature is loaded when the holder is built, before any connect.
  EXPECT_EQ(firmware->state().ignoredSignature, QStringLiteral("bundle=200:v3.2.0"));
  connect();
  EXPECT_EQ(firmware->state().checkError, std::nullopt);
  // The prompt is still pending, but shouldPrompt stays false while the signature matches the
  // ignored one.
  EXPECT_TRUE(firmware->state().promptPending);
  EXPECT_TRUE(firmware->state().ignored());
  EXPECT_FALSE(firmware->state().shouldPrompt());

  // A newer bundle has another signature: prompted again.
  repository->offer(bundleOf({3, 3, 0}));
  runtime.detach();
  runTask(connection->disconnect());
  // Disconnecting returns the check to idle, so connect waits for a fresh check.
  EXPECT_EQ(firmware->state().checkPhase, FirmwareCheckPhase::idle);
  connect();
  EXPECT_EQ(firmware->state().signature(), QStringLiteral("bundle=200:v3.3.0"));
  EXPECT_TRUE(firmware->state().shouldPrompt());
}

TEST_F(FirmwareCubitEndToEnd, NoPromptAndNoFlashWhileTheMachineWorks) {
  sim::SimPtyHost board(ownBoard());
  repository->offer(bundleOf({3, 2, 0}));
  makeHolders(board);
  connect();
  ASSERT_TRUE(firmware->state().shouldPrompt());

  // A slow move: the machine runs.
  const auto move = runtime.sendConsole(QStringLiteral("G1 X50 F100"));
  ASSERT_TRUE(waitUntil([&] { return firmware->state().machineBusy; }, 5s));
  EXPECT_FALSE(firmware->state().shouldPrompt());
  // Flashing is refused with the busy text, and the flash counts show nothing reached the board.
  runTask(firmware->flash(*firmware->state().latest()));
  EXPECT_EQ(firmware->state().failure, FirmwareCubit::busyText());
  EXPECT_FALSE(firmware->state().updating);
  board.withSim([](sim::EngraverSim& s) {
    EXPECT_EQ(s.flash().counts(), sim::FlashDevice::Counts{});
    EXPECT_EQ(s.app(), 3);
  });
  EXPECT_TRUE(runtime.state().attached);
  // A soft reset stops the move before teardown.
  runtime.softReset();
}

TEST_F(FirmwareCubitEndToEnd, FailuresBecomeTheirTexts) {
  sim::SimPtyHost board(ownBoard());
  const BundleFixture f = bundleOf({3, 2, 0});
  repository->offer(f);
  makeHolders(board);
  connect();
  // The bundle from the first check is reused by every flash row.
  const FirmwareBundle bundle = *firmware->state().latest();

  struct Row {
    const char* name;
    std::function<void()> arrange;
    bool viaCheck;
    QString text;
  };
  // viaCheck rows fail during the check itself; the others fail once flashing starts, each
  // exception mapped to its own text.
  const std::vector<Row> rows = {
      {"catalogue unreachable",
       [&] { repository->catalogFailure = std::make_exception_ptr(FirmwareNetworkError("u", "HTTP 500")); },
       true, "获取固件信息失败，请检查网络连接后重试。"},
      {"catalogue broken",
       [&] { repository->catalogFailure = std::make_exception_ptr(FirmwareFormatError("x")); }, true,
       "固件配置格式异常，请稍后重试。"},
      {"image corrupted", [&] { repository->binFailure = std::make_exception_ptr(FirmwareCrcError(1, 2)); },
       false, "固件文件校验失败，可能是下载过程中损坏了。请重试。"},
      {"image unreachable",
       [&] { repository->binFailure = std::make_exception_ptr(FirmwareNetworkError("u", "HTTP 404")); },
       false, "下载固件失败，请检查网络连接后重试。"},
      {"image missing from the catalogue",
       [&] {
         // The bundle now names a bin the catalogue lacks, and the new check keeps that catalogue
         // for the flash.
         repository->catalog.bins.erase(f.jobs[0].bin.key);
         runTask(firmware->check());
       },
       false, "固件包引用的固件缺失，请稍后重试。"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clearing both failures and re-offering f restores a working catalogue before each row.
    repository->catalogFailure = nullptr;
    repository->binFailure = nullptr;
    repository->offer(f);
    runTask(firmware->check());  // the holder keeps the catalogue of its last check
    row.arrange();
    if (row.viaCheck) {
      runTask(firmware->check());
      EXPECT_EQ(firmware->state().checkPhase, FirmwareCheckPhase::failed);
      EXPECT_EQ(firmware->state().checkError, row.text);
    } else {
      runTask(firmware->flash(bundle));
      EXPECT_EQ(firmware->state().failure, row.text);
      EXPECT_FALSE(firmware->state().updating);
      // A failed flash clears the download counters.
      EXPECT_EQ(firmware->state().downloadCount, 0);
      // Dismissing clears the failure so the next row starts clean.
      firmware->dismissResult();
      EXPECT_EQ(firmware->state().failure, std::nullopt);
    }
  }
  // No failure in any row wrote to flash.
  board.withSim([](sim::EngraverSim& s) { EXPECT_EQ(s.flash().counts(), sim::FlashDevice::Counts{}); });
  EXPECT_TRUE(runtime.state().attached);
}

TEST_F(FirmwareCubitEndToEnd, DeclinedReflashFailsAndRestoresTheRuntime) {
  sim::SimConfig config = ownBoard();
  // The simulator reports a check code that does not match after writing, so verification fails.
  config.flashWrongCheckCode = true;
  sim::SimPtyHost board(config);
  repository->offer(bundleOf({3, 2, 0}));
  makeHolders(board);
  connect();
  // The flash is started without awaiting so the test can answer the retry question while it runs.
  auto running = firmware->flash(*firmware->state().latest());
  ASSERT_TRUE(waitUntil([&] { return firmware->state().verifyRetryReason.has_value(); }, 30s));
  const QString reason = *firmware->state().verifyRetryReason;
  // The system image is written first, so it is the one named in the reason.
  EXPECT_TRUE(reason.startsWith(QStringLiteral("system_v1.3.0 校验不匹配"))) << reason.toStdString();
  // Declining ends the flash: the failure is the reason plus a cancel line, and the runtime and
  // connection are restored.
  firmware->resolveVerifyRetry(false);
  runTask(std::move(running), 30s);
  EXPECT_EQ(firmware->state().verifyRetryReason, std::nullopt);
  EXPECT_EQ(firmware->state().failure, reason + QStringLiteral("\n已取消本次更新。"));
  EXPECT_FALSE(firmware->state().updating);
  EXPECT_TRUE(runtime.state().attached);
  EXPECT_EQ(connection->state().phase, ConnectionPhase::connected);
}

// The catalogue document and the images over HTTP from a loopback server, through the real
// repository; one image on the server is corrupted in the second run.
TEST_F(FirmwareCubitEndToEnd, FlashesWhatTheCatalogueServerOffersAndRefusesACorruptedImage) {
  const BundleFixture f = bundleOf({3, 2, 0});
  LoopbackHttpServer server;
  QJsonArray bins;
  for (const FirmwareJob& job : f.jobs) {
    // The same path scheme as imagePath in the server header.
    const QString path = QString(QLatin1Char('/') + job.bin.key + QStringLiteral(".bin"));
    server.serve(path, job.image);
    bins.append(QJsonObject{
        {"fw_type", ruvaAppName(job.bin.app)},
        {"fw_version", job.bin.fwVersion.toString()},
        {"bin_url", server.url(path)},
        {"bin_crc", QString(QStringLiteral("0x") + QString::number(job.bin.binCrc, 16))},
        {"bin_check_code", QString::number(job.bin.binCheckCode)},
        {"bin_flash_addr", QString(QStringLiteral(" 0x") + QString::number(job.bin.binFlashAddr, 16))}});
  }
  const QJsonObject bundle{{"enable", true},
                           {"bundle_type", "release"},
                           {"bundle_version", "3.2.0"},
                           {"hw_supported", "1.0.0~3.0.0"},
                           {"model_supported", "0x30"},
                           {"fw_bundle", f.bundle.binKeys.join(QStringLiteral(", "))}};
  const QByteArray document =
      QJsonDocument(QJsonObject{{"firmware", QJsonObject{{"bin", bins}, {"bundle", QJsonArray{bundle}}}}})
          .toJson();
  server.serve(QStringLiteral("/config.json"), document);

  sim::SimPtyHost board(ownBoard());
  makeHolders(board, Comeback::newTerminal,
              std::make_shared<FirmwareRepository>(server.url(QStringLiteral("/config.json")),
                                                   LoopbackHttpServer::client()));
  connect();
  ASSERT_TRUE(firmware->state().shouldPrompt()) << firmware->state().checkError.value_or("").toStdString();
  const FirmwareBundle offered = *firmware->state().latest();

  // A corrupted image never reaches the board.
  const QString grblPath = QStringLiteral("/grbl_v3.2.0.bin");
  // Flipping one bit of byte 7 changes the CRC, so the download check fails before anything is
  // written.
  QByteArray corrupted = f.job(RuvaDeviceApp::grbl).image;
  corrupted[7] = static_cast<char>(corrupted[7] ^ 0x10);
  server.serve(grblPath, corrupted);
  runTask(firmware->flash(offered), 30s);
  EXPECT_EQ(firmware->state().failure, QStringLiteral("固件文件校验失败，可能是下载过程中损坏了。请重试。"));
  board.withSim([](sim::EngraverSim& s) {
    EXPECT_EQ(s.flash().counts(), sim::FlashDevice::Counts{});
    EXPECT_EQ(s.app(), 3);
  });

  // The correct image is served again and the old failure dismissed before retrying.
  server.serve(grblPath, f.job(RuvaDeviceApp::grbl).image);
  firmware->dismissResult();
  runTask(firmware->flash(offered), 60s);
  ASSERT_TRUE(firmware->state().succeeded) << firmware->state().failure.value_or("").toStdString();
  board.withSim([&](sim::EngraverSim& s) {
    for (const FirmwareJob& job : f.jobs) {
      // Each image must sit at its own flash address.
      EXPECT_EQ(s.flash().contents(job.bin.binFlashAddr, job.image.size()), job.image);
    }
  });
  EXPECT_EQ(firmware->state().installedBundle, (BundleStatus{200, {3, 2, 0}}));
}

TEST(FirmwareStateTest, DerivedValues) {
  FirmwareBundle latest;
  latest.channelCode = 200;
  latest.bundleVersion = {3, 2, 0};
  FirmwareBundle preview = latest;
  preview.channelCode = 105;
  preview.bundleVersion = {3, 3, 0};
  struct Row {
    const char* name;
    FirmwareState state;
    bool invalid, update, previewOnly;
  };
  // latest is always the only regular bundle. withPreview adds the v3.3.0 bundle with code 105 to
  // the preview list.
  const auto with = [&](std::optional<BundleStatus> installed, bool withPreview) {
    FirmwareState s;
    s.bundles = {latest};
    s.previewBundles =
        withPreview ? std::vector<FirmwareBundle>{latest, preview} : std::vector<FirmwareBundle>{latest};
    s.installedBundle = installed;
    return s;
  };
  // No status, code 255, or a version part above 10 make the installed bundle invalid, and those
  // cases always report an update. The same version on code 105 counts as an update because code
  // 200 is higher.
  const std::vector<Row> rows = {
      {"nothing installed", with(std::nullopt, false), true, true, false},
      {"legacy code 255", with(BundleStatus{255, {3, 9, 0}}, false), true, true, false},
      {"version part above 10", with(BundleStatus{200, {3, 11, 0}}, false), true, true, false},
      {"older", with(BundleStatus{200, {3, 1, 0}}, false), false, true, false},
      {"same", with(BundleStatus{200, {3, 2, 0}}, false), false, false, false},
      {"same version on preview", with(BundleStatus{105, {3, 2, 0}}, false), false, true, false},
      {"only preview newer", with(BundleStatus{200, {3, 2, 0}}, true), false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.state.installedInvalid(), row.invalid);
    EXPECT_EQ(row.state.hasUpdate(), row.update);
    EXPECT_EQ(row.state.previewOnlyUpdate(), row.previewOnly);
  }
  EXPECT_EQ(FirmwareState{}.signature(), QString());

  FirmwareState progress;
  EXPECT_EQ(progress.overallProgress(), 0.0);
  // Downloads take the first tenth of progress. The second of two downloads at half gives (1 +
  // 0.5) / 2 × 0.1 = 0.075.
  progress = progress.copyWith({.updating = true,
                                .downloadIndex = 1,
                                .downloadCount = 2,
                                .downloadReceived = 50,
                                .downloadTotal = std::optional<std::int64_t>(100)});
  EXPECT_DOUBLE_EQ(progress.overallProgress(), 0.075);
  // Once writing starts, downloads count as full: 0.1 + 0.9 × 900/1000 = 0.91.
  progress = progress.copyWith({.writeSent = 900, .writeTotal = 1000});
  EXPECT_DOUBLE_EQ(progress.overallProgress(), 0.91);
  // Bytes sent beyond the total are capped, so progress stays at 1.0.
  progress = progress.copyWith({.writeSent = 2000});
  EXPECT_DOUBLE_EQ(progress.overallProgress(), 1.0);
  progress = progress.copyWith({.clearDownload = true});
  EXPECT_EQ(progress.downloadCount, 0);
  EXPECT_EQ(progress.downloadTotal, std::nullopt);
  // A success with updating cleared still reports full progress.
  EXPECT_EQ(progress.copyWith({.updating = false, .succeeded = true}).overallProgress(), 1.0);
}

}  // namespace
}  // namespace orbel::test
