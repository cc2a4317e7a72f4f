// The updater on a Bluetooth LE link, where the board restarts after its system image without the
// link going away: the wait, the pings, and the check of the system entry after the restart. An
// in-process simulator behind a transport that reports itself as Bluetooth; every wait (the
// device requests included) runs on a clock ten times faster.
#include <gtest/gtest.h>

#include "connection/device/device_session.h"
#include "connection/transport/logging_transport.h"
#include "core/logging/app_logger.h"
#include "features/device/sim_transport.h"
#include "features/firmware/board_comeback_rig.h"
#include "features/firmware/firmware_bundle_fixture.h"
#include "features/firmware/firmware_updater.h"
#include "support/test_support.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

class BleSimTransport : public SimTransport {
 public:
  using SimTransport::SimTransport;
  TransportKind kind() const override { return TransportKind::ble; }
};

struct BleRig {
  explicit BleRig(sim::SimConfig config) {
    auto link = std::make_shared<BleSimTransport>(std::move(config));
    transport = link.get();
    session = std::make_shared<DeviceSession>(std::make_shared<LoggingTransport>(link), timer, &cache);
    session->start();
    runTask(session->identify());
    runTask(session->initialize());
  }
  ~BleRig() { runTask(session->dispose()); }

  std::optional<QString> flash(const BundleFixture& f) {
    FirmwareUpdater::Callbacks callbacks;
    callbacks.onStep = [this](int, int, RuvaDeviceApp app, FirmwareStep step) {
      if (app == RuvaDeviceApp::system) systemSteps.push_back(step);
    };
    callbacks.onLog = [this](const QString& line) { log << line; };
    callbacks.reconnectUsb = [](DeviceBoardIdentity) -> QCoro::Task<FirmwareReconnect> {
      ADD_FAILURE() << "no USB reconnection on a Bluetooth link";
      co_return FirmwareReconnect{};
    };
    FirmwareUpdater updater(session, std::move(callbacks), timer);
    try {
      runTask(updater.run(f.bundle, f.jobs, true), 30s);
      return std::nullopt;
    } catch (const FirmwareFlashError& e) {
      return e.message();
    }
  }

  QTemporaryDir dir;
  GrblProfileCache cache{[this] { return dir.path(); }};
  std::shared_ptr<ScaledDeviceTimer> timer = std::make_shared<ScaledDeviceTimer>(10);
  BleSimTransport* transport = nullptr;
  std::shared_ptr<DeviceSession> session;
  std::vector<FirmwareStep> systemSteps;
  QStringList log;
};

TEST(FirmwareUpdaterBle, WaitsForTheRestartAndChecksTheSystemEntry) {
  struct Row {
    const char* name;
    bool unanswered;
    QString afterSetApp;
  };
  const std::vector<Row> rows = {
      {"answered before the restart", false, "system_v1.3.0 应答成功（重启后还会复核）"},
      {"restarted without an answer", true, "未收到应答（设备已重启），重启后读 App 表验证"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::SimConfig config;
    config.flashRestartUnanswered = row.unanswered;
    BleRig rig(config);
    const BundleFixture f = threeImageBundle(false);
    ASSERT_EQ(rig.flash(f), std::nullopt) << rig.log.join('\n').toStdString();
    EXPECT_TRUE(rig.log.contains(row.afterSetApp)) << rig.log.join('\n').toStdString();
    EXPECT_TRUE(rig.log.contains(QStringLiteral("等设备处理固件并重启（约 10 秒）")));
    EXPECT_TRUE(rig.log.contains(QStringLiteral("system_v1.3.0 重启校验通过")));
    EXPECT_TRUE(rig.log.contains(QStringLiteral("设备已就绪")));
    EXPECT_TRUE(rig.log.contains(QStringLiteral("本次会擦除配置区（EEPROM）")));
    EXPECT_EQ(rig.log.back(), QStringLiteral("全部完成"));
    EXPECT_NE(std::find(rig.systemSteps.begin(), rig.systemSteps.end(), FirmwareStep::waitingSystem),
              rig.systemSteps.end());
    EXPECT_EQ(std::find(rig.systemSteps.begin(), rig.systemSteps.end(), FirmwareStep::reconnecting),
              rig.systemSteps.end());
    sim::EngraverSim& s = rig.transport->sim();
    EXPECT_EQ(s.restarts(), 1);
    ASSERT_EQ(s.flash().accepted().size(), 2u);
    EXPECT_TRUE(s.flash().accepted()[0].eraseEeprom);
    EXPECT_EQ(s.app(), 3);
    EXPECT_TRUE(s.violations().empty());
  }
}

TEST(FirmwareUpdaterBle, RefusedSystemImageEndsTheFlashWithTheOldFirmwareRunning) {
  BleRig rig(sim::SimConfig{});
  BundleFixture f = threeImageBundle(false);
  // The catalogue's check code is not what the board computes for the written image: the board
  // refuses to make it usable and keeps its old system application.
  for (FirmwareJob& job : f.jobs) {
    if (job.bin.app == RuvaDeviceApp::system) job.bin.binCheckCode ^= 1;
  }
  EXPECT_EQ(rig.flash(f),
            QStringLiteral("system_v1.3.0 校验失败（错误码 -3）。固件没有生效，设备仍在用原来的版本。"));
  sim::EngraverSim& s = rig.transport->sim();
  EXPECT_TRUE(s.flash().accepted().empty());
  EXPECT_EQ(s.restarts(), 0);
  const RuvaAppInfo table = runTask(rig.session->readAppInfo());
  EXPECT_EQ(table.entries.at(1).version, (RuvaVersion{1, 2, 0}));
}

}  // namespace
}  // namespace orbel::test
