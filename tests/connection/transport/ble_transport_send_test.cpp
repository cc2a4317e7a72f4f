// The Bluetooth LE transport's send side against the simulated modules: slices, pauses,
// shrinking, learning from notifications, congestion and pacing.
#include <gtest/gtest.h>

#include "ble_test_rig.h"
#include "connection/transport/transport_error.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;
using Module = sim::SimBlePeripheral::Module;
using Options = sim::SimBlePeripheral::Options;

std::vector<int> sizesOf(const std::vector<sim::SimBlePeripheral::Write>& writes) {
  std::vector<int> sizes;
  for (const auto& w : writes) sizes.push_back(w.size);
  return sizes;
}

// G-code text the engraver takes line by line: `lines` lines of the form "G1 X.. Y..".
QByteArray moves(int lines) {
  QByteArray text;
  for (int i = 0; i < lines; ++i)
    text += "G1 X" + QByteArray::number(i % 90) + " Y" + QByteArray::number(i % 70) + "\n";
  return text;
}

TEST(BleTransportSend, SlowModuleWritesFiftyByteSlicesTwentyMillisecondsApart) {
  Options options;
  options.module = Module::slow;
  options.negotiatedMtu.reset();
  BleRig rig(options);
  rig.connectOrFail();
  EXPECT_EQ(rig.transport->pacingHint(), 0ms);

  const QByteArray bytes = moves(30).left(120);
  rig.transport->send(bytes);
  EXPECT_EQ(rig.transport->pendingBytes(), 120);  // send returns before anything is written
  ASSERT_TRUE(rig.drain());
  const auto& writes = rig.peripheral->writes();
  ASSERT_EQ(sizesOf(writes), (std::vector<int>{50, 50, 20}));
  EXPECT_EQ(writes[1].at - writes[0].at, 20ms);
  EXPECT_EQ(writes[2].at - writes[1].at, 20ms);
  EXPECT_EQ(rig.peripheral->overruns(), 0);
  EXPECT_EQ(rig.peripheral->bytesDelivered(), 120);
}

TEST(BleTransportSend, FastModuleStuckAtDefaultMtuShrinksRefusedSlices) {
  struct Row {
    const char* name;
    int realMtu;
    int notifySeen;  // a notification this long arrives first; 0 for none
    std::vector<int> accepted;
    int chunk;
    QString logLine;
  };
  const std::vector<Row> rows = {
      {"halved once",
       140,
       0,
       {136, 136, 28},
       136,
       "[BLE] 写 272 字节被拒，退到 136 字节重试（真实 MTU-3 < 272）：invalid attribute value length"},
      {"halved twice",
       100,
       0,
       {68, 68, 68, 68, 28},
       68,
       "[BLE] 写 136 字节被拒，退到 68 字节重试（真实 MTU-3 < 136）：invalid attribute value length"},
      {"not below what the device sent",
       200,
       150,
       {150, 150},
       150,
       "[BLE] 写 272 字节被拒，退到 150 字节重试（真实 MTU-3 < 272）：invalid attribute value length"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BleLogCapture log;
    Options options;
    options.negotiatedMtu.reset();
    options.realMtu = row.realMtu;
    BleRig rig(options);
    rig.connectOrFail();
    ASSERT_EQ(rig.transport->chunk(), 272);
    if (row.notifySeen > 0) {
      // A long reply shows the device's packets: settings come back as many lines.
      rig.peripheral->options().realMtu = row.notifySeen + 3;
      rig.transport->send("$$\n");
      rig.drain();
      rig.clock->runFor(200ms);
      rig.peripheral->options().realMtu = row.realMtu;
    }
    const qsizetype before = rig.peripheral->writes().size();
    rig.transport->send(QByteArray(300, 'x'));
    ASSERT_TRUE(rig.drain());
    EXPECT_EQ(rig.transport->state(), TransportState::connected);
    const auto& all = rig.peripheral->writes();
    EXPECT_EQ(sizesOf({all.begin() + before, all.end()}), row.accepted);
    EXPECT_EQ(rig.transport->chunk(), row.chunk);
    EXPECT_TRUE(log.bleMessages().contains(row.logLine)) << log.bleMessages().join('\n').toStdString();
  }
}

TEST(BleTransportSend, LongerNotificationsRaiseTheSliceSize) {
  BleLogCapture log;
  Options options;
  options.negotiatedMtu = 185;
  options.realMtu = 203;  // the module's packets are 200 bytes, more than the MTU it reports
  BleRig rig(options);
  rig.connectOrFail();
  ASSERT_EQ(rig.transport->chunk(), 182);
  std::vector<int> seen;
  QObject::connect(rig.transport.get(), &ITransport::incoming, rig.transport.get(),
                   [&](const QByteArray& chunk) { seen.push_back(static_cast<int>(chunk.size())); });
  rig.transport->send("$$\n");
  rig.clock->runFor(300ms);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 200);
  EXPECT_EQ(rig.transport->chunk(), 200);
  EXPECT_TRUE(log.bleMessages().contains(
      "[BLE] 按设备回包推断分片：182 → 200 字节（上报 MTU=185 不可信，实际至少 203）"));

  const qsizetype before = rig.peripheral->writes().size();
  rig.transport->send(QByteArray(400, ';'));
  ASSERT_TRUE(rig.drain());
  const auto& all = rig.peripheral->writes();
  EXPECT_EQ(sizesOf({all.begin() + before, all.end()}), (std::vector<int>{200, 200}));

  // A slow module learns nothing from its packets.
  Options slow;
  slow.module = Module::slow;
  BleRig slowRig(slow);
  slowRig.connectOrFail();
  slowRig.transport->send("$$\n");
  slowRig.clock->runFor(300ms);
  EXPECT_EQ(slowRig.transport->chunk(), 50);
}

TEST(BleTransportSend, BufferFullIsRetriedWithGrowingWaitsWithinTheBudget) {
  BleLogCapture log;
  BleRig rig;
  rig.connectOrFail();

  // Nine refusals in a row: the tenth write gets through after 2555 ms, one congestion episode.
  rig.peripheral->options().forcedBufferFull = 9;
  const auto started = rig.clock->now();
  rig.transport->send(QByteArray(100, 'a'));
  ASSERT_TRUE(rig.drain());
  EXPECT_EQ(rig.transport->state(), TransportState::connected);
  EXPECT_EQ(rig.clock->now() - started, 2555ms);
  EXPECT_EQ(rig.transport->pacingLevel(), 1);
  EXPECT_EQ(rig.transport->pacingHint(), 6ms);
  QStringList retries;
  for (const QString& line : log.bleMessages()) {
    if (line.startsWith("[BLE] 写缓冲暂满")) retries << line;
  }
  ASSERT_EQ(retries.size(), 9);
  EXPECT_EQ(retries.first(),
            "[BLE] 写缓冲暂满，等待 5ms 后重发同一分片（第 1 次，拥塞不是断链）：write buffer full");
  EXPECT_EQ(retries.last(),
            "[BLE] 写缓冲暂满，等待 1280ms 后重发同一分片（第 9 次，拥塞不是断链）：write buffer full");
  EXPECT_TRUE(log.bleMessages().contains("[BLE] 链路报过拥塞，发送间隔放宽到 6ms（档 1/5）"));

  // Past the budget the link is given up: state error, nothing left queued.
  rig.peripheral->options().forcedBufferFull = 1000;
  rig.transport->send(QByteArray(500, 'b'));
  rig.transport->send(QByteArray(300, 'c'));
  EXPECT_EQ(rig.transport->pendingBytes(), 800);
  rig.clock->runUntil([&] { return rig.transport->state() != TransportState::connected; }, 10s);
  EXPECT_EQ(rig.transport->state(), TransportState::error);
  EXPECT_EQ(rig.transport->pendingBytes(), 0);
  EXPECT_EQ(rig.peripheral->bufferFullReports(), 9 + 10);
  const QStringList lines = log.bleMessages();
  EXPECT_TRUE(lines.contains("[BLE] 缓冲持续拥塞超过 2555ms，放弃：write buffer full"));
  EXPECT_TRUE(
      lines.contains("[BLE] 写入失败（分片=182 字节, 无响应写, 慢模块=false），还有 800 字节未发，链路置为 "
                     "error :: write buffer full"))
      << lines.join('\n').toStdString();
  EXPECT_THROW(rig.transport->send("?"), TransportError);
}

TEST(BleTransportSend, PacingWidensPerCongestionEpisodeAndNarrowsAfterCleanSlices) {
  BleLogCapture log;
  Options options;
  options.radioBuffer = 1 << 30;  // congestion only when forced
  BleRig rig(options);
  rig.connectOrFail();
  for (int episode = 1; episode <= 6; ++episode) {
    rig.peripheral->options().forcedBufferFull = 1;
    rig.transport->send("G0 X1\n");
    ASSERT_TRUE(rig.drain());
    EXPECT_EQ(rig.transport->pacingLevel(), std::min(episode, 5));
  }
  EXPECT_EQ(rig.transport->pacingHint(), 50ms);
  // The slice that waited counts as the first clean one: 498 more change nothing, the next
  // narrows one step.
  rig.transport->send(QByteArray(182 * 498, 'y'));
  ASSERT_TRUE(rig.drain());
  EXPECT_EQ(rig.transport->pacingLevel(), 5);
  rig.transport->send(QByteArray(182, 'y'));
  ASSERT_TRUE(rig.drain());
  EXPECT_EQ(rig.transport->pacingLevel(), 4);
  EXPECT_EQ(rig.transport->pacingHint(), 32ms);
  EXPECT_TRUE(log.bleMessages().contains("[BLE] 连续 500 片无拥塞，发送间隔收回 32ms（档 4）"));
  // An episode in between starts the count again.
  rig.transport->send(QByteArray(182 * 300, 'z'));
  ASSERT_TRUE(rig.drain());
  rig.peripheral->options().forcedBufferFull = 1;
  rig.transport->send(QByteArray(182 * 300, 'z'));
  ASSERT_TRUE(rig.drain());
  EXPECT_EQ(rig.transport->pacingLevel(), 5);
}

TEST(BleTransportSend, WriteWithResponseFailureEndsTheLinkAndSpeedIsMeasured) {
  BleLogCapture log;
  Options options;
  options.writeProperties = static_cast<int>(BleProperty::write);
  options.writeWithResponseLatency = 10ms;
  BleRig rig(options);
  rig.connectOrFail();
  rig.transport->send(QByteArray(182 * 50, 'w'));
  // 50 writes of 10 ms each: a second later the meter shows what went out in it.
  rig.clock->runFor(1100ms);
  EXPECT_EQ(rig.transport->pendingBytes(), 0);
  EXPECT_DOUBLE_EQ(rig.transport->link().perPacketMs, 10.0);
  EXPECT_NEAR(rig.transport->link().speed, 182 * 50, 182 * 5);
  rig.clock->runFor(1000ms);
  EXPECT_EQ(rig.transport->link().speed, 0.0);

  // A refused write with response is not congestion (and the MTU was negotiated: no shrinking).
  rig.peripheral->options().realMtu = 100;
  rig.transport->send(QByteArray(182, 'w'));
  rig.clock->runFor(100ms);
  EXPECT_EQ(rig.transport->state(), TransportState::error);
  EXPECT_TRUE(
      log.bleMessages().contains("[BLE] 写入失败（分片=182 字节, 有响应写, 慢模块=false），还有 182 "
                                 "字节未发，链路置为 error :: invalid attribute value length"));
}

}  // namespace
}  // namespace orbel::test
