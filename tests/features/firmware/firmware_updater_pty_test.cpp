// The updater end to end: the real serial transport, device session and connection holder against
// the simulator served on pseudo-terminals. When the board restarts after its system image the
// rig pulls the terminal and plugs the board in again under a new name, or not at all, or plugs
// in another engraver instead. The updater's own waits (restart, reconnection) run on a scaled
// clock that also waits for the rig to have played out the board's restart, so the order of
// events does not depend on how fast a loaded machine runs; the device requests keep real time
// with their own generous time-outs.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "connection/protocol/ruva/bundle_status.h"
#include "core/logging/app_logger.h"
#include "features/device/connection_cubit.h"
#include "features/firmware/board_comeback_rig.h"
#include "features/firmware/firmware_bundle_fixture.h"
#include "features/firmware/firmware_updater.h"
#include "support/test_support.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

struct Recorded {
  struct Step {
    int index;
    int total;
    RuvaDeviceApp app;
    FirmwareStep step;
    bool operator==(const Step&) const = default;
  };
  std::vector<Step> steps;
  QStringList log;
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  QStringList retryReasons;
};

class FirmwareUpdaterEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
  }
  void TearDown() override {
    rig.reset();  // before the boards of the test body are gone
    if (cubit) runTask(cubit->close());
    AppLogger::instance().resetForTesting();
  }

  // Connects the holder to `board` and arranges the comeback after a restart.
  void connect(sim::SimPtyHost& board, Comeback comeback, sim::SimPtyHost* other = nullptr) {
    rig = std::make_unique<BoardComebackRig>(board, comeback, other);
    ConnectionCubit::Options options;
    options.listPorts = [this] { return rig->ports; };
    options.profileCache = &cache;
    cubit = std::make_unique<ConnectionCubit>(std::move(options));
    ASSERT_FALSE(rig->ports.front().isEmpty());
    runTask(cubit->connectUsb(rig->ports.front()), 20s);
    ASSERT_EQ(cubit->state().phase, ConnectionPhase::connected);
  }

  FirmwareUpdater makeUpdater(bool retry = false) {
    FirmwareUpdater::Callbacks callbacks;
    callbacks.onStep = [this](int index, int total, RuvaDeviceApp app, FirmwareStep step) {
      recorded.steps.push_back({index, total, app, step});
    };
    callbacks.onLog = [this](const QString& text) { recorded.log << text; };
    callbacks.onWriteProgress = [this](std::int64_t sent, std::int64_t total) {
      recorded.progress.emplace_back(sent, total);
    };
    callbacks.askRetry = [this, retry](QString reason) -> QCoro::Task<bool> {
      recorded.retryReasons << reason;
      co_return retry;
    };
    ConnectionCubit* holder = cubit.get();
    callbacks.reconnectUsb = [holder](DeviceBoardIdentity board) -> QCoro::Task<FirmwareReconnect> {
      co_return co_await holder->reconnectUsbForFirmware(board);
    };
    // The updater's waits end only once the board has played out its restart (see the rig).
    auto timer = std::make_shared<ScaledDeviceTimer>(5, [this] { return !rig || rig->settled(); });
    return FirmwareUpdater(cubit->session(), std::move(callbacks), std::move(timer));
  }

  // Runs the flash; the failure's message, or none.
  std::optional<QString> flash(FirmwareUpdater& updater, const BundleFixture& f) {
    try {
      runTask(updater.run(f.bundle, f.jobs, false), 60s);
      return std::nullopt;
    } catch (const FirmwareFlashError& e) {
      return e.message();
    }
  }

  bool hasStep(RuvaDeviceApp app, FirmwareStep step) const {
    for (const Recorded::Step& s : recorded.steps) {
      if (s.app == app && s.step == step) return true;
    }
    return false;
  }

  QTemporaryDir logDir;
  QTemporaryDir cacheDir;
  GrblProfileCache cache{[this] { return cacheDir.path(); }};
  std::unique_ptr<ConnectionCubit> cubit;
  std::unique_ptr<BoardComebackRig> rig;
  Recorded recorded;
};

TEST_F(FirmwareUpdaterEndToEnd, FlashesThreeImagesThroughARestartOnANewPort) {
  sim::SimPtyHost board(ownBoard());
  connect(board, Comeback::newTerminal);
  const BundleFixture f = threeImageBundle();
  FirmwareUpdater updater = makeUpdater();

  ASSERT_EQ(flash(updater, f), std::nullopt) << recorded.log.join('\n').toStdString();

  // The flash holds exactly the images, each made usable once, system first.
  board.withSim([&](sim::EngraverSim& s) {
    for (const FirmwareJob& job : f.jobs) {
      EXPECT_EQ(s.flash().contents(job.bin.binFlashAddr, job.image.size()), job.image)
          << job.bin.key.toStdString();
      // Nothing beyond the image but the erased padding of its last block.
      EXPECT_EQ(s.flash().contents(job.bin.binFlashAddr + job.image.size(), 256),
                QByteArray(256, char(0xFF)));
    }
    ASSERT_EQ(s.flash().accepted().size(), 3u);
    EXPECT_EQ(s.flash().accepted()[0].appCode, 1);
    EXPECT_EQ(s.flash().accepted()[1].appCode, 3);
    EXPECT_EQ(s.flash().accepted()[2].appCode, 2);
    EXPECT_EQ(s.flash().accepted()[1].hwHighest, (RuvaVersion{3, 0, 0}));
    EXPECT_EQ(s.restarts(), 1);
    EXPECT_EQ(s.app(), 3);  // back in GRBL
    EXPECT_TRUE(s.violations().empty()) << s.violations().front().text.toStdString();
  });
  ASSERT_NE(updater.session(), nullptr);
  EXPECT_EQ(updater.session(), cubit->session());
  EXPECT_EQ(board.hangUps(), 1);  // it came back on a fresh terminal
  const RuvaAppInfo table = runTask(updater.session()->readAppInfo());
  EXPECT_EQ(BundleStatus::fromAppInfo(table), (BundleStatus{200, {3, 2, 0}}));
  EXPECT_EQ(table.entries.at(2).version, (RuvaVersion{1, 1, 0}));

  // Progress in every stage: each image switches, erases, writes and is made usable; the restart
  // is waited for and reconnected; then the check, the identity and the way back.
  for (RuvaDeviceApp app : {RuvaDeviceApp::system, RuvaDeviceApp::grbl, RuvaDeviceApp::ruva}) {
    for (FirmwareStep step :
         {FirmwareStep::switching, FirmwareStep::erasing, FirmwareStep::writing, FirmwareStep::verifying}) {
      EXPECT_TRUE(hasStep(app, step)) << toString(step).toStdString();
    }
  }
  EXPECT_TRUE(hasStep(RuvaDeviceApp::system, FirmwareStep::waitingSystem));
  EXPECT_TRUE(hasStep(RuvaDeviceApp::system, FirmwareStep::reconnecting));
  EXPECT_FALSE(hasStep(RuvaDeviceApp::system, FirmwareStep::needReplug));
  EXPECT_EQ(recorded.steps.front(), (Recorded::Step{0, 3, RuvaDeviceApp::system, FirmwareStep::switching}));
  EXPECT_EQ(recorded.steps.back(), (Recorded::Step{0, 1, RuvaDeviceApp::grbl, FirmwareStep::finishing}));
  EXPECT_TRUE(hasStep(RuvaDeviceApp::grbl, FirmwareStep::committing));
  ASSERT_FALSE(recorded.progress.empty());
  for (std::size_t i = 1; i < recorded.progress.size(); ++i) {
    EXPECT_GT(recorded.progress[i].first, recorded.progress[i - 1].first);
    EXPECT_EQ(recorded.progress[i].second, f.totalBytes());
  }
  EXPECT_EQ(recorded.progress.back().first, f.totalBytes());
  EXPECT_EQ(recorded.log.front(),
            QStringLiteral("准备刷写固件包 v3.2.0：3 个固件（system_v1.3.0 → grbl_v3.2.0 → ruva_v1.1.0）"));
  EXPECT_TRUE(recorded.log.contains(QStringLiteral("擦除 system_v1.3.0（0x8000000，5000 字节）")));
  EXPECT_TRUE(recorded.log.contains(QStringLiteral("已重连（Ruva Tern）")));
  EXPECT_TRUE(recorded.log.contains(QStringLiteral("各固件 check_code 全部匹配")));
  EXPECT_EQ(recorded.log.back(), QStringLiteral("全部完成"));

  // The link found after the restart is watched like any other: the holder initialises the board
  // again, and a pulled cable afterwards is noticed.
  EXPECT_TRUE(runTask(cubit->reinitializeAfterFirmware(), 20s));
  EXPECT_EQ(cubit->state().phase, ConnectionPhase::connected);
  board.hangUp();
  EXPECT_TRUE(waitUntil([&] { return cubit->state().phase == ConnectionPhase::disconnected; }, 5s));
}

TEST_F(FirmwareUpdaterEndToEnd, CorruptedImageIsRefusedBeforeAnyFrame) {
  sim::SimPtyHost board(ownBoard());
  connect(board, Comeback::newTerminal);
  BundleFixture f = threeImageBundle();
  f.jobs[1].image[100] = static_cast<char>(f.jobs[1].image[100] ^ 0x01);  // grbl, one bit off
  const qsizetype before = board.withSim([](sim::EngraverSim& s) { return s.receivedLines().size(); });
  FirmwareUpdater updater = makeUpdater();

  const auto failure = flash(updater, f);
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->startsWith(QStringLiteral("grbl_v3.2.0 固件文件校验失败"))) << failure->toStdString();
  EXPECT_TRUE(recorded.steps.empty());
  pumpEvents(100ms);
  board.withSim([&](sim::EngraverSim& s) {
    EXPECT_EQ(s.flash().counts(), sim::FlashDevice::Counts{});
    EXPECT_EQ(s.app(), 3);  // not even switched to the system application
    EXPECT_EQ(s.receivedLines().size(), before);
  });
}

TEST_F(FirmwareUpdaterEndToEnd, WrongCheckCodeOffersOneReflashOfTheWholeBundle) {
  sim::SimConfig config = ownBoard();
  config.flashWrongCheckCode = true;
  sim::SimPtyHost board(config);
  connect(board, Comeback::newTerminal);
  const BundleFixture f = threeImageBundle(false);
  FirmwareUpdater updater = makeUpdater(true);

  const auto failure = flash(updater, f);
  ASSERT_TRUE(failure);
  // The second mismatch reaches the owner as it is; the user was asked once.
  EXPECT_TRUE(failure->startsWith(QStringLiteral("system_v1.3.0 校验不匹配（读回 0x")))
      << failure->toStdString();
  EXPECT_FALSE(failure->contains(QStringLiteral("已取消")));
  ASSERT_EQ(recorded.retryReasons.size(), 1);
  EXPECT_EQ(recorded.retryReasons.front(), *failure);
  EXPECT_TRUE(recorded.log.contains(QStringLiteral("客户选择整包重刷")));
  board.withSim([](sim::EngraverSim& s) {
    EXPECT_EQ(s.flash().counts().erases, 4);  // two images, twice
    EXPECT_EQ(s.restarts(), 2);
  });
}

TEST_F(FirmwareUpdaterEndToEnd, DecliningTheReflashCancelsTheUpdate) {
  sim::SimConfig config = ownBoard();
  config.flashWrongCheckCode = true;
  sim::SimPtyHost board(config);
  connect(board, Comeback::newTerminal);
  const BundleFixture f = threeImageBundle(false);
  FirmwareUpdater updater = makeUpdater(false);

  const auto failure = flash(updater, f);
  ASSERT_TRUE(failure);
  ASSERT_EQ(recorded.retryReasons.size(), 1);
  EXPECT_EQ(*failure, recorded.retryReasons.front() + QStringLiteral("\n已取消本次更新。"));
  board.withSim([](sim::EngraverSim& s) { EXPECT_EQ(s.flash().counts().erases, 2); });
}

TEST_F(FirmwareUpdaterEndToEnd, BoardThatDoesNotComeBackAsksForAReplugThenGivesUp) {
  sim::SimPtyHost board(ownBoard());
  connect(board, Comeback::never);
  const BundleFixture f = threeImageBundle();
  FirmwareUpdater updater = makeUpdater();

  const std::optional<QString> failure = flash(updater, f);
  ASSERT_TRUE(failure);
  // The terminal the board hung up is free again, and a test running beside this one may get
  // the same path for its own board: the updater must then leave that board alone as well.
  EXPECT_TRUE(*failure == QStringLiteral("system 固件已刷好，但重连设备失败。\n请拔插一次 USB "
                                         "数据线、重新连接设备，然后再刷一次剩下的固件。") ||
              failure->startsWith(QStringLiteral("system 固件已刷好，但重连时只找到另一台设备（")))
      << failure->toStdString();
  for (const QString& line : recorded.log)
    EXPECT_FALSE(line.startsWith(QStringLiteral("已重连"))) << line.toStdString();
  int replugs = 0;
  for (const Recorded::Step& s : recorded.steps) replugs += s.step == FirmwareStep::needReplug ? 1 : 0;
  EXPECT_EQ(replugs, 2);
  EXPECT_TRUE(recorded.log.contains(QStringLiteral("等设备重启（第 3/3 次，15 秒）")));
  board.withSim([](sim::EngraverSim& s) { EXPECT_EQ(s.flash().counts().setApps, 1); });
}

TEST_F(FirmwareUpdaterEndToEnd, AnotherEngraverAnsweringAfterTheRestartIsLeftAlone) {
  sim::SimPtyHost board(ownBoard());
  sim::SimConfig otherConfig;
  otherConfig.serial = QStringLiteral("SIM00077");
  sim::SimPtyHost other(otherConfig);
  connect(board, Comeback::otherBoard, &other);
  const BundleFixture f = threeImageBundle();
  FirmwareUpdater updater = makeUpdater();

  const auto failure = flash(updater, f);
  ASSERT_TRUE(failure);
  // Named among the other boards found (a test beside this one may add its own board there).
  EXPECT_TRUE(failure->startsWith(QStringLiteral("system 固件已刷好，但重连时只找到另一台设备（")))
      << failure->toStdString();
  EXPECT_TRUE(failure->contains(QStringLiteral("0x30/SIM00077"))) << failure->toStdString();
  EXPECT_TRUE(
      failure->contains(QStringLiteral("不是正在升级的设备（0x30/") + ownSerial() + QStringLiteral("）")))
      << failure->toStdString();
  other.withSim([](sim::EngraverSim& s) {
    EXPECT_EQ(s.flash().counts(), sim::FlashDevice::Counts{});
    EXPECT_EQ(s.app(), 3);
    EXPECT_TRUE(s.receivedLines().isEmpty());
    EXPECT_TRUE(s.violations().empty());
  });
  // The board being flashed got its system image and nothing of the rest.
  board.withSim([](sim::EngraverSim& s) { EXPECT_EQ(s.flash().counts().setApps, 1); });
  EXPECT_EQ(cubit->session(), nullptr);
}

}  // namespace
}  // namespace orbel::test
