// Connecting the Bluetooth LE transport to the simulated serial bridge: services, model, MTU,
// write strategy, the log of the link, and every failure text.
#include <gtest/gtest.h>

#include "ble_test_rig.h"
#include "connection/transport/ble_connect_errors.h"
#include "connection/transport/logging_transport.h"
#include "connection/transport/transport_error.h"
#include "connection/transport/usb_serial_transport.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;
using Module = sim::SimBlePeripheral::Module;
using Options = sim::SimBlePeripheral::Options;

QString failureText(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("<none>");
  try {
    std::rethrow_exception(error);
  } catch (const TransportError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QStringLiteral("other: ") + QString::fromUtf8(e.what());
  }
}

// Connecting first passes through disconnecting and disconnected before connecting. An MTU of 185
// gives slices of 185 − 3 = 182 bytes. The link fields are the MTU, whether writes go without
// response, whether the module is slow, the model, and two values that are zero here.
TEST(BleTransportConnect, FastModuleFindsServicesReadsModelNegotiatesMtuAndLogsTheLink) {
  BleLogCapture log;
  Options options;
  options.negotiatedMtu = 185;
  BleRig rig(options);
  rig.connectOrFail();

  EXPECT_EQ(rig.states,
            (std::vector<TransportState>{TransportState::disconnecting, TransportState::disconnected,
                                         TransportState::connecting, TransportState::connected}));
  EXPECT_EQ(rig.transport->link(), (BleLinkParams{185, true, false, QStringLiteral("TD5322A-V2"), 0.0, 0.0}));
  EXPECT_TRUE(rig.transport->link().mtuNegotiated());
  EXPECT_EQ(rig.transport->chunk(), 182);
  EXPECT_EQ(rig.transport->pacingHint(), 3ms);
  EXPECT_EQ(rig.transport->pendingBytes(), 0);

  // The whole [BLE] log of a successful connect must match, line for line and in order.
  const QStringList expected = {
      "[BLE] 连接设备: RUVA-Tern (AA:BB:CC:00:11:22)",
      "[BLE] 已连接, mtuNow=23",
      "[BLE] 发现服务...",
      "[BLE] 发现 3 个服务:",
      "[BLE] 找到透传服务 0000ffe5-0000-1000-8000-00805f9b34fb",
      "[BLE] 找到写特征 0000ffe9-0000-1000-8000-00805f9b34fb props=writeWithoutResponse|write",
      "[BLE] 找到 Notify 特征 0000ffea-0000-1000-8000-00805f9b34fb",
      "[BLE] 设置 notify...",
      "[BLE] notify 已启用",
      "[BLE] 读 2A24 model=\"TD5322A-V2\" hex=54 44 35 33 32 32 41 2D 56 32",
      "[BLE] ──── 链路参数 ────",
      "[BLE] 模块=TD5322A-V2 → 快蓝牙",
      "[BLE] MTU=185 → 分片 182 字节/包",
      "[BLE] 写入方式=无响应写 特征 props=writeWithoutResponse|write",
      "[BLE] 连接间隔=当前平台无法调整，由系统与设备固件商定",
      "[BLE] 注意：连接间隔各平台都不外露，真实值看下面的\"每包耗时\"（有响应写时它就约等于一个连接间隔）",
      "[BLE] 连接完成，设备就绪",
  };
  EXPECT_EQ(log.bleMessages(), expected);
}

// At debug level, each service is logged with its characteristic count, and each characteristic
// with its properties. Every link state change is logged too.
TEST(BleTransportConnect, DebugLogListsEveryServiceAndLinkStateChange) {
  BleLogCapture log(LogLevel::debug);
  BleRig rig;
  rig.connectOrFail();
  const QStringList lines = log.bleMessages();
  EXPECT_TRUE(lines.contains("[BLE] 连接状态变化: connecting"));
  EXPECT_TRUE(lines.contains("[BLE] 连接状态变化: connected"));
  EXPECT_TRUE(lines.contains("[BLE]   服务 0000ffe5-0000-1000-8000-00805f9b34fb (短=ffe5) -> 2 特征"));
  EXPECT_TRUE(lines.contains("[BLE]     特征 0000ffea-0000-1000-8000-00805f9b34fb (短=ffea) props=notify"));
  EXPECT_TRUE(lines.contains("[BLE]   服务 0000180a-0000-1000-8000-00805f9b34fb (短=180a) -> 1 特征"));
}

// Each row changes the peripheral's options and checks the resulting link values, the slice size
// and the pacing hint. It can also check for one required log line.
TEST(BleTransportConnect, ModuleKindMtuAndWriteStrategy) {
  constexpr int wnr = static_cast<int>(BleProperty::writeWithoutResponse);
  constexpr int wr = static_cast<int>(BleProperty::write);
  struct Row {
    const char* name;
    std::function<void(Options&)> setup;
    BleLinkParams link;
    int chunk;
    QString extraLog;  // a line the connection must have logged; empty for none
  };
  const std::vector<Row> rows = {
      {"lower-case fast model",
       [](Options& o) { o.model = " td5322a-v3 "; },
       {185, true, false, "td5322a-v3", 0, 0},
       182,
       "[BLE] 模块=td5322a-v3 → 快蓝牙"},
      {"empty model is slow",
       [](Options& o) {
         o.model = "";
         o.negotiatedMtu.reset();
       },
       {23, true, true, std::nullopt, 0, 0},
       50,
       "[BLE] 模块=未知 → 慢蓝牙(固件限 50B/20ms，天花板 ~2.5KB/s)"},
      {"no Device Information is slow",
       [](Options& o) {
         o.noDeviceInfo = true;
         o.negotiatedMtu.reset();
       },
       {23, true, true, std::nullopt, 0, 0},
       50,
       "[BLE] 读 2A24 判定失败，按慢蓝牙处理: 未找到设备信息服务 180A"},
      {"model read refused is slow",
       [](Options& o) {
         o.modelReadFails = true;
         o.negotiatedMtu = 33;
       },
       {33, true, true, std::nullopt, 0, 0},
       30,
       "[BLE] 读 2A24 判定失败，按慢蓝牙处理: read not permitted"},
      {"slow module caps slices at 50",
       [](Options& o) {
         o.module = Module::slow;
         o.negotiatedMtu = 247;
       },
       {247, true, true, "JDY-23", 0, 0},
       50,
       ""},
      {"slow module without write command still writes without response",
       [](Options& o) {
         o.module = Module::slow;
         o.writeProperties = 0;
         o.negotiatedMtu.reset();
       },
       {23, true, true, "JDY-23", 0, 0},
       50,
       ""},
      {"slow module with response only",
       [](Options& o) {
         o.module = Module::slow;
         o.writeProperties = wr;
       },
       {185, false, true, "JDY-23", 0, 0},
       50,
       "[BLE] 写入方式=有响应写（每个连接间隔只能一包，慢） 特征 props=write"},
      {"fast module with response only",
       [](Options& o) { o.writeProperties = wr; },
       {185, false, false, "TD5322A-V2", 0, 0},
       182,
       ""},
      {"fast module stuck at MTU 23",
       [](Options& o) {
         o.negotiatedMtu.reset();
         o.realMtu = 140;
       },
       {23, true, false, "TD5322A-V2", 0, 0},
       272,
       "[BLE] MTU=23 → 分片 272 字节/包"},
      {"MTU request refused keeps the current MTU",
       [](Options& o) {
         o.mtuRequestFails = true;
         o.mtuAtConnect = 64;
       },
       {64, true, false, "TD5322A-V2", 0, 0},
       61,
       "[BLE] MTU 协商失败，退回 mtuNow=64: MTU exchange not supported"},
      {"reported MTU below 23 becomes 23",
       [](Options& o) {
         o.negotiatedMtu = 10;
         o.realMtu = 300;
       },
       {23, true, false, "TD5322A-V2", 0, 0},
       272,
       ""},
      {"fast module write command only",
       [](Options& o) { o.writeProperties = wnr; },
       {185, true, false, "TD5322A-V2", 0, 0},
       182,
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BleLogCapture log;
    Options options;
    row.setup(options);
    BleRig rig(options);
    rig.connectOrFail();
    EXPECT_EQ(rig.transport->link(), row.link);
    EXPECT_EQ(rig.transport->chunk(), row.chunk);
    // The pacing hint is 0 ms for slow modules and 3 ms for fast ones.
    EXPECT_EQ(rig.transport->pacingHint(), row.link.slowModule ? 0ms : 3ms);
    if (!row.extraLog.isEmpty())
      EXPECT_TRUE(log.bleMessages().contains(row.extraLog)) << log.bleMessages().join('\n').toStdString();
  }
}

// With no MTU ever reported, connecting waits 2 s for it and then settles on 23.
TEST(BleTransportConnect, MtuWaitRunsOutAfterTwoSeconds) {
  BleLogCapture log;
  Options options;
  options.negotiatedMtu.reset();
  BleRig rig(options);
  const auto started = rig.clock->now();
  rig.connectOrFail();
  // Connecting, discovery, notify and the model read take 80 ms; the rest is the MTU wait.
  EXPECT_GE(rig.clock->now() - started, 2000ms);
  EXPECT_LT(rig.clock->now() - started, 2200ms);
  EXPECT_EQ(rig.transport->link().mtu, 23);
}

// Each failure leaves the transport in the error state with a user text and a log line, and any
// later send throws. A radio time-out takes exactly 15 s of simulated time.
TEST(BleTransportConnect, MissingPiecesAndTimeOutsGiveTheirTexts) {
  struct Row {
    const char* name;
    std::function<void(Options&)> setup;
    QString userText;
    QString logLine;
  };
  const QString failed = QStringLiteral("蓝牙连接失败，请确认设备状态后重试。");
  // The first row's log reports 2 services because the simulated device normally has 3 and this
  // one lacks the serial service.
  const std::vector<Row> rows = {
      {"no serial service", [](Options& o) { o.noSerialService = true; }, failed,
       "[BLE] 连接失败 :: 未找到透传服务 FFE5 (共 2 个服务)"},
      {"no write characteristic", [](Options& o) { o.noWriteCharacteristic = true; }, failed,
       "[BLE] 连接失败 :: 未找到写特征 FFE9"},
      {"no notify characteristic", [](Options& o) { o.noNotifyCharacteristic = true; }, failed,
       "[BLE] 连接失败 :: 未找到 Notify 特征 FFEA"},
      {"radio time-out", [](Options& o) { o.connectTimesOut = true; },
       "蓝牙连接超时，请确认设备已开机且就在附近，然后重试。", "[BLE] 连接失败 :: connection timed out"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BleLogCapture log;
    Options options;
    row.setup(options);
    BleRig rig(options);
    const auto started = rig.clock->now();
    EXPECT_EQ(failureText(rig.connect()), row.userText);
    EXPECT_EQ(rig.transport->state(), TransportState::error);
    EXPECT_TRUE(log.bleMessages().contains(row.logLine)) << log.bleMessages().join('\n').toStdString();
    if (options.connectTimesOut) EXPECT_EQ(rig.clock->now() - started, 15000ms);
    EXPECT_THROW(rig.transport->send("?"), TransportError);
  }
}

// The drop at 500 ms fails the connect at once instead of after the full 2 s MTU wait. The state
// sequence shows disconnected and then error.
TEST(BleTransportConnect, RadioDropWhileConnectingFailsTheConnection) {
  BleLogCapture log;
  Options options;
  options.negotiatedMtu.reset();  // the MTU wait is under way when the radio drops
  BleRig rig(options);
  ListenerHandle drop = rig.clock->after(500ms, [&rig] { rig.peripheral->dropLink(); });
  const auto started = rig.clock->now();
  EXPECT_EQ(failureText(rig.connect()), "蓝牙连接失败，请确认设备状态后重试。");
  EXPECT_LT(rig.clock->now() - started, 600ms);
  EXPECT_EQ(rig.transport->state(), TransportState::error);
  EXPECT_EQ(rig.states, (std::vector<TransportState>{TransportState::disconnecting,
                                                     TransportState::disconnected, TransportState::connecting,
                                                     TransportState::disconnected, TransportState::error}));
  EXPECT_TRUE(log.bleMessages().contains("[BLE] 连接失败 :: link lost while connecting"));
}

// The detail text chooses the user text. Time-out wording gives the time-out text, Bluetooth-off
// wording gives the turn-on text, and cancelled or busy wording gives the interrupted text.
// Anything else, including a missing service or a full buffer, gives the general failure text.
TEST(BleTransportConnect, FailureTextsFollowTheCause) {
  struct Row {
    BleFailure failure;
    const char* detail;
    const char* text;
  };
  const std::vector<Row> rows = {
      {BleFailure::timeout, "", "蓝牙连接超时，请确认设备已开机且就在附近，然后重试。"},
      {BleFailure::other, "GATT timeout", "蓝牙连接超时，请确认设备已开机且就在附近，然后重试。"},
      {BleFailure::other, "operation timed out", "蓝牙连接超时，请确认设备已开机且就在附近，然后重试。"},
      {BleFailure::other, "Bluetooth must be turned on", "请先打开蓝牙后重试。"},
      {BleFailure::other, "Bluetooth is off", "请先打开蓝牙后重试。"},
      {BleFailure::other, "state=bluetooth_off", "请先打开蓝牙后重试。"},
      {BleFailure::other, "connection cancelled", "蓝牙连接被中断，请重试。"},
      {BleFailure::other, "another operation in progress", "蓝牙连接被中断，请重试。"},
      {BleFailure::other, "未找到透传服务 FFE5 (共 0 个服务)", "蓝牙连接失败，请确认设备状态后重试。"},
      {BleFailure::bufferFull, "", "蓝牙连接失败，请确认设备状态后重试。"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(bleConnectErrorText(row.failure, QString::fromUtf8(row.detail)), QString::fromUtf8(row.text))
        << row.detail;
  }
}

TEST(BleTransportConnect, LinkLifecycle) {
  // Sending before the link is up.
  BleRig rig;
  try {
    rig.transport->send("$I\n");
    ADD_FAILURE() << "send before connect succeeded";
  } catch (const TransportError& e) {
    EXPECT_EQ(e.message(), "BLE 未连接");
  }

  // Found through a logging wrapper; a serial transport has none.
  LoggingTransport logging(rig.transport);
  // of() finds the BLE transport both through a LoggingTransport wrapper and directly. It returns
  // null for a wrapped serial transport.
  EXPECT_EQ(BleTransport::of(&logging), rig.transport.get());
  EXPECT_EQ(BleTransport::of(rig.transport.get()), rig.transport.get());
  LoggingTransport serial(std::make_shared<UsbSerialTransport>());
  EXPECT_EQ(BleTransport::of(&serial), nullptr);

  // The radio reports its own disconnect while the transport disconnects: one `disconnected`.
  rig.connectOrFail();
  rig.states.clear();
  // The radio's own disconnect report arrives while the transport is disconnecting, yet only one
  // disconnected state is recorded.
  EXPECT_FALSE(runOnClock(*rig.clock, rig.transport->disconnect()));
  EXPECT_EQ(rig.states,
            (std::vector<TransportState>{TransportState::disconnecting, TransportState::disconnected}));

  // A reconnect on the same object starts from scratch; a radio drop is one `disconnected` and
  // forgets what was queued.
  rig.connectOrFail();
  rig.states.clear();
  // A capacity of 100 keeps most of the 5000 bytes queued after 5 ms, so the drop happens with
  // data still pending.
  rig.peripheral->options().radioCapacity = 100;
  rig.transport->send(QByteArray(5000, 'G'));
  rig.clock->runFor(5ms);
  ASSERT_GT(rig.transport->pendingBytes(), 0);
  rig.peripheral->dropLink();
  rig.clock->runFor(100ms);
  // A drop is recorded as a single disconnected state. It also empties the queue, and any send
  // after it throws.
  EXPECT_EQ(rig.states, (std::vector<TransportState>{TransportState::disconnected}));
  EXPECT_EQ(rig.transport->pendingBytes(), 0);
  EXPECT_THROW(rig.transport->send("?"), TransportError);
}

}  // namespace
}  // namespace orbel::test
