// The connection holder's Bluetooth LE paths against a double of the platform side; the link
// itself is the engraver-sim program's pseudo-terminal behind the real serial transport.
#include <gtest/gtest.h>

#include <QBluetoothLocalDevice>
#include <QTemporaryDir>

#include "connection/transport/transport_error.h"
#include "core/logging/app_logger.h"
#include "features/device/connection_ble_port_qt.h"
#include "features/device/connection_cubit.h"
#include "support/engraver_sim_process.h"
#include "support/test_support.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

// Stands in for the platform Bluetooth side: each public field sets one answer, while connecting
// opens a real serial transport to the given port.
class FakeBlePort : public ConnectionBlePort {
 public:
  std::optional<QString> permissionProblem;
  QStringList waitingTexts;
  std::optional<QString> adapterProblem;
  std::optional<QString> startFailure;
  std::vector<BleScanDevice> found;
  QString portForConnect;  // the link a connect opens; empty = the radio refuses
  int scansStarted = 0;

  QCoro::Task<std::optional<QString>> ensureScanPermissions() override {
    // nullopt means the permissions are in place.
    co_return std::optional<QString>(permissionProblem);
  }
  QCoro::Task<std::optional<QString>> waitAdapterReady(
      std::function<void(const QString&)> onWaiting) override {
    // Each waiting text is reported in order before the adapter answers.
    for (const QString& text : waitingTexts) onWaiting(text);
    co_return std::optional<QString>(adapterProblem);
  }
  ListenerHandle subscribeScanResults(
      std::function<void(const std::vector<BleScanDevice>&)> onResults) override {
    listener_ = std::move(onResults);
    // The handle's callback drops the listener, after which deliver does nothing.
    return ListenerHandle([this] { listener_ = nullptr; });
  }
  QCoro::Task<void> startScan() override {
    // A set failure throws before the scan is counted; the error reaches whoever awaits the scan.
    if (startFailure) throw TransportError(*startFailure);
    ++scansStarted;
    // Results arrive synchronously, while the scan is still in progress.
    if (listener_) listener_(found);
    co_return;
  }
  QCoro::Task<void> stopScan() override { co_return; }
  QCoro::Task<std::shared_ptr<ITransport>> connect(BleScanDevice device) override {
    // The message carries the device name, so an empty name leaves two spaces, as the connect test
    // expects.
    if (portForConnect.isEmpty())
      throw TransportError(QStringLiteral("连接 ") + device.name + QStringLiteral(" 超时"));
    auto transport = std::make_shared<UsbSerialTransport>();
    co_await transport->connect(portForConnect);
    co_return transport;
  }
  void deliver(const std::vector<BleScanDevice>& results) {
    if (listener_) listener_(results);
  }

 private:
  std::function<void(const std::vector<BleScanDevice>&)> listener_;
};

class ConnectionBle : public ::testing::Test {
 protected:
  void SetUp() override {
    // Logging goes to a fresh temporary folder so tests can read the last line the holder wrote.
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
    ConnectionCubit::Options options;
    // A fixed port list, so the USB ports in state can be compared.
    options.listPorts = [] { return QStringList{"/dev/ttyUSB0"}; };
    options.ble = ble;
    options.profileCache = &cache;
    cubit = std::make_unique<ConnectionCubit>(std::move(options));
    cubit->init();
  }
  void TearDown() override {
    runTask(cubit->close());
    AppLogger::instance().resetForTesting();
  }

  QTemporaryDir logDir;
  QTemporaryDir cacheDir;
  // Declared after cacheDir, whose path its lambda reads.
  GrblProfileCache cache{[this] { return cacheDir.path(); }};
  std::shared_ptr<FakeBlePort> ble = std::make_shared<FakeBlePort>();
  std::unique_ptr<ConnectionCubit> cubit;
};

TEST_F(ConnectionBle, ScanListsOnlyEngraversAndKeepsTakingResults) {
  // Two of the four names are engraver names in different cases; the other device and the nameless
  // one must be dropped.
  ble->found = {{"ruva-laser", "AA:01"}, {"Other device", "AA:02"}, {"", "AA:03"}, {"RUVA Tern", "AA:04"}};
  std::vector<std::optional<QString>> waiting;
  ListenerHandle listening = cubit->listen([&](const DeviceConnectionState& s) {
    // Records each change of the wait text, so the sequence shows it appearing and clearing.
    if (waiting.empty() || waiting.back() != s.scanWaiting) waiting.push_back(s.scanWaiting);
  });
  ble->waitingTexts = {"正在准备蓝牙…"};
  runTask(cubit->startBleScan());
  const DeviceConnectionState& s = cubit->state();
  EXPECT_FALSE(s.isScanning);
  EXPECT_EQ(s.scanResults, (std::vector<BleScanDevice>{{"ruva-laser", "AA:01"}, {"RUVA Tern", "AA:04"}}));
  EXPECT_EQ(s.usbPorts, QStringList{"/dev/ttyUSB0"});
  EXPECT_EQ(waiting, (std::vector<std::optional<QString>>{std::nullopt, "正在准备蓝牙…", std::nullopt}));

  // A later batch replaces the list rather than adding to it.
  ble->deliver({{"Ruva Wren", "AA:05"}});
  EXPECT_EQ(cubit->state().scanResults, (std::vector<BleScanDevice>{{"Ruva Wren", "AA:05"}}));
}

TEST_F(ConnectionBle, ScanProblemsBecomeUserTextsAndLeaveThePhaseAlone) {
  struct Row {
    std::optional<QString> permission;
    std::optional<QString> adapter;
    std::optional<QString> start;
    QString scanError;
    QString logLine;
  };
  // Permission and adapter problems are shown and logged as given. Two known start failures are
  // turned into user texts, and any other start failure passes through unchanged, with its raw
  // text logged.
  const std::vector<Row> rows = {
      {"缺少权限", std::nullopt, std::nullopt, "缺少权限", "[BLE] 权限未就绪: 缺少权限"},
      {std::nullopt, "当前设备不支持蓝牙。", std::nullopt, "当前设备不支持蓝牙。",
       "[BLE] 适配器未就绪: 当前设备不支持蓝牙。"},
      {std::nullopt, std::nullopt, "Location permission is required to scan devices",
       "缺少蓝牙扫描/定位权限，请允许权限后重试。",
       "[BLE] 扫描失败 :: Location permission is required to scan devices"},
      {std::nullopt, std::nullopt, "Bluetooth must be turned on", "请先打开手机蓝牙后再扫描。",
       "[BLE] 扫描失败 :: Bluetooth must be turned on"},
      {std::nullopt, std::nullopt, "radio on fire", "radio on fire", "[BLE] 扫描失败 :: radio on fire"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scanError.toStdString());
    ble->permissionProblem = row.permission;
    ble->adapterProblem = row.adapter;
    ble->startFailure = row.start;
    runTask(cubit->startBleScan());
    EXPECT_EQ(cubit->state().phase, ConnectionPhase::idle);
    EXPECT_FALSE(cubit->state().isScanning);
    EXPECT_EQ(cubit->state().scanError, row.scanError);
    EXPECT_FALSE(cubit->state().scanWaiting.has_value());
    // Each failure must be the last line in the log.
    const QStringList lines = readLines(*AppLogger::instance().logFilePath());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(logMessage(lines.last()), row.logLine);
  }
  // A good scan clears the old problem.
  ble->permissionProblem.reset();
  ble->adapterProblem.reset();
  ble->startFailure.reset();
  runTask(cubit->startBleScan());
  EXPECT_FALSE(cubit->state().scanError.has_value());
}

TEST_F(ConnectionBle, ConnectsThroughTheBleLinkAndNamesTheDeviceOnFailure) {
  EngraverSimProcess sim;
  const QString path = sim.start({"--time-scale", "0"});
  ASSERT_FALSE(path.isEmpty()) << sim.standardError().toStdString();

  // With no port the fake refuses, and the error carries the fake's text and the device address.
  ble->portForConnect.clear();
  runTask(cubit->connectBle({"", "AA:09"}));
  ASSERT_EQ(cubit->state().phase, ConnectionPhase::error);
  EXPECT_EQ(cubit->state().error, (DeviceError{DeviceErrorKind::transport, QStringLiteral("连接  超时"),
                                               std::nullopt, QStringLiteral("AA:09")}));

  ble->portForConnect = path;
  // retryLast reconnects to the last device, now through the simulator's pseudo-terminal; 20 s
  // bounds the wait.
  runTask(cubit->retryLast(), 20s);
  EXPECT_EQ(cubit->state().phase, ConnectionPhase::connected);
  EXPECT_EQ(cubit->state().model->name, "Ruva Tern");

  // A refreshed profile bumps the revision, and disconnecting resets it to 0.
  cubit->notifyProfileRefreshed();
  EXPECT_EQ(cubit->state().profileRevision, 1);
  runTask(cubit->disconnect());
  EXPECT_EQ(cubit->state().phase, ConnectionPhase::idle);
  EXPECT_EQ(cubit->state().profileRevision, 0);
}

// The holder with the real Bluetooth port on a machine without an adapter: scanning answers with
// the adapter text, connecting fails with a user text, and nothing crashes.
TEST_F(ConnectionBle, RealPortWithoutAnAdapterAnswersWithTheAdapterText) {
  // The test needs a machine without an adapter and is skipped elsewhere.
  if (QBluetoothLocalDevice().isValid()) GTEST_SKIP() << "this machine has a Bluetooth adapter";
  ConnectionCubit::Options options;
  options.ble = std::make_shared<QtConnectionBlePort>();
  options.profileCache = &cache;
  ConnectionCubit real(std::move(options));
  real.init();
  // Bluetooth counts as supported even with no adapter; the missing adapter shows only when
  // scanning.
  EXPECT_TRUE(real.state().bleSupported);
  runTask(real.startBleScan());
  EXPECT_EQ(real.state().phase, ConnectionPhase::idle);
  EXPECT_FALSE(real.state().isScanning);
  EXPECT_EQ(real.state().scanError, QStringLiteral("当前设备不支持蓝牙。"));
  const QStringList lines = readLines(*AppLogger::instance().logFilePath());
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(logMessage(lines.last()), "[BLE] 适配器未就绪: 当前设备不支持蓝牙。");

  // Stopping a scan that never started must not fail, and connecting ends in a transport error
  // with a user text.
  runTask(real.stopBleScan());
  runTask(real.connectBle({"RUVA-Tern", "AA:BB:CC:00:11:22"}), 20s);
  EXPECT_EQ(real.state().phase, ConnectionPhase::error);
  ASSERT_TRUE(real.state().error);
  EXPECT_EQ(real.state().error->kind, DeviceErrorKind::transport);
  EXPECT_EQ(real.state().error->message, QStringLiteral("蓝牙连接失败，请确认设备状态后重试。"));
  // This holder is not the fixture's, so it is closed here.
  runTask(real.close());
}

}  // namespace
}  // namespace orbel::test
