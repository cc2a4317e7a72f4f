/*
 * Drives UsbSerialTransport through a scripted serial backend to check connect and disconnect
 * state sequences, polled reads, partial writes and how each failure is worded, logged and ends
 * the link. FakePort holds the script and records what happened; FakeBackend forwards every
 * backend call to it by reference, so a test can change or reset the FakePort between steps and
 * the live backend sees it at once. The fixture's port factory hands out that backend for any name
 * except "missing", which throws as the factory itself. Warnings are read back from the log file
 * the fixture points the logger at.
 */
#include "connection/transport/usb_serial_transport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>

#include "connection/transport/serial_errors.h"
#include "connection/transport/transport_error.h"
#include "core/logging/app_logger.h"
#include "support/test_support.h"

namespace orbel {
namespace {

using namespace std::chrono_literals;

// A scripted port: each step can be made to fail, reads come from `input`, writes accept at
// most `writeChunk` bytes per call.
struct FakePort {
  bool failOpen = false;
  bool failConfigure = false;
  // Returned by lastError; the failure messages in the tests below are chosen from this code.
  std::optional<int> error;
  QByteArray input;
  bool readFails = false;
  qint64 writeResult = -2;  // -2: accept up to writeChunk; otherwise returned as is
  // Large enough that a write is normally accepted whole; one test lowers it to force partial
  // writes.
  qint64 writeChunk = 1 << 20;
  QByteArray written;
  bool open = false;
  int closes = 0;
  int baudRate = 0;
};

class FakeBackend : public SerialPortBackend {
 public:
  explicit FakeBackend(FakePort& port) : p_(port) {}
  // The assignment inside && yields true, so success also marks the port open; with failOpen set
  // it short-circuits and open stays false.
  bool open() override { return !p_.failOpen && (p_.open = true); }
  // The rate is recorded even when configuring fails, so tests can check what was asked for.
  bool configure(int baudRate) override {
    p_.baudRate = baudRate;
    return !p_.failConfigure;
  }
  bool isOpen() const override { return p_.open; }
  void close() override {
    p_.open = false;
    ++p_.closes;
  }
  // -1 is how the fake reports a failed read to the transport.
  qint64 bytesWaiting() override { return p_.readFails ? -1 : p_.input.size(); }
  // max must not exceed input.size(), as QByteArray::first requires; returned bytes are removed
  // from input so each is delivered once.
  QByteArray readNonBlocking(qint64 max, bool& ok) override {
    ok = true;
    QByteArray out = p_.input.first(max);
    p_.input.remove(0, max);
    return out;
  }
  // The timeout is ignored. A scripted writeResult is returned without recording anything;
  // otherwise at most writeChunk bytes are accepted and appended to written.
  qint64 blockingWrite(const char* data, qint64 size, std::chrono::milliseconds) override {
    if (p_.writeResult != -2) return p_.writeResult;
    const qint64 n = std::min(size, p_.writeChunk);
    p_.written.append(data, n);
    return n;
  }
  std::optional<int> lastError() const override { return p_.error; }

 private:
  FakePort& p_;
};

class UsbSerialTransportTest : public ::testing::Test {
 protected:
  // stateChanges is recorded from setup on, so the whole sequence of the first connect is
  // captured.
  void SetUp() override {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(dir.path());
    QObject::connect(&transport, &ITransport::stateChanges,
                     [this](TransportState s) { states.push_back(s); });
  }
  void TearDown() override { AppLogger::instance().resetForTesting(); }

  // A 5 ms poll keeps the tests that wait on polled reads short.
  UsbSerialTransport::Options fakeOptions() {
    UsbSerialTransport::Options options;
    options.pollInterval = 5ms;
    options.portFactory = [this](const QString& name) -> std::unique_ptr<SerialPortBackend> {
      // Thrown before any backend exists, so the "missing" case takes its text from this ENOENT
      // code, not from port.error.
      if (name == QLatin1String("missing")) throw SerialPortError(serialErrorCodeFromErrno(ENOENT), ENOENT);
      return std::make_unique<FakeBackend>(port);
    };
    return options;
  }
  // Empty when connect succeeds.
  QString connectError(const QString& name) {
    try {
      test::runTask(transport.connect(name));
    } catch (const TransportError& e) {
      return e.message();
    }
    return {};
  }
  QStringList warnings() const {
    QStringList out;
    for (const QString& line : test::readLines(dir.filePath(QStringLiteral("logs/ruva.log")))) {
      if (line.contains(QStringLiteral("[WARN]"))) out << test::logMessage(line);
    }
    return out;
  }

  QTemporaryDir dir;
  FakePort port;
  // Declared after dir and port so the factory's reference to port is valid while the transport is
  // built, and the transport is destroyed first.
  UsbSerialTransport transport{fakeOptions()};
  std::vector<TransportState> states;
};

TEST_F(UsbSerialTransportTest, ConnectFailuresEndInErrorWithTheirText) {
  struct Case {
    QString name;
    bool failOpen;
    bool failConfigure;
    std::optional<int> code;
    QString message;
  };
  const std::vector<Case> cases{
      {"missing", false, false, std::nullopt,
       QStringLiteral("无法打开 missing：找不到该串口（设备可能已断开）")},
      {"COM7", true, false, 5, QStringLiteral("无法打开 COM7：串口被拒绝访问（可能已被其他程序打开或占用）")},
      {"COM7", true, false, 32, QStringLiteral("无法打开 COM7：端口已被其他程序占用，请关闭占用程序后重试")},
      {"COM8", false, true, 22, QStringLiteral("无法配置 COM8：设备不识别此命令（设备可能已断开）")},
  };
  for (const Case& c : cases) {
    // Assigned in place rather than replaced, because the backend holds a reference to this
    // object.
    port = FakePort{};
    port.failOpen = c.failOpen;
    port.failConfigure = c.failConfigure;
    port.error = c.code;
    EXPECT_EQ(connectError(c.name), c.message);
    EXPECT_EQ(transport.state(), TransportState::error);
    // A port that opened but failed to configure must be left closed.
    EXPECT_FALSE(port.open) << "a port that failed to configure is closed";
  }
}

// A connect reports disconnecting and disconnected before connecting and connected. FakeBackend
// does not override readDescriptor, so readsOnArrival is false and input arrives via the poll
// timer.
TEST_F(UsbSerialTransportTest, StateSequenceAndReadsAsChunks) {
  QByteArray received;
  QObject::connect(&transport, &ITransport::incoming, [&](const QByteArray& c) { received += c; });
  test::runTask(transport.connect("COM3"));
  EXPECT_EQ(states, (std::vector<TransportState>{TransportState::disconnecting, TransportState::disconnected,
                                                 TransportState::connecting, TransportState::connected}));
  EXPECT_EQ(transport.pendingBytes(), 0);
  EXPECT_EQ(transport.pacingHint(), 0ms);
  // With no rate given, connect configures SerialBaudRate::kRuva.
  EXPECT_EQ(port.baudRate, SerialBaudRate::kRuva);
  EXPECT_FALSE(transport.readsOnArrival()) << "a port without a descriptor is polled";
  port.input = "ok\r\n";
  EXPECT_TRUE(test::waitUntil([&] { return received == "ok\r\n"; }, 2s));

  states.clear();
  test::runTask(transport.disconnect());
  EXPECT_EQ(states,
            (std::vector<TransportState>{TransportState::disconnecting, TransportState::disconnected}));
  EXPECT_FALSE(port.open);
  test::runTask(transport.disconnect());  // safe when closed
}

TEST_F(UsbSerialTransportTest, SendWritesEverythingInPieces) {
  test::runTask(transport.connect("COM3", SerialBaudRate::kStockGrbl));
  EXPECT_EQ(port.baudRate, 115200);
  // With 3 bytes accepted per call, the 7-byte line needs writes of 3, 3 and 1, so send must keep
  // writing until everything is accepted.
  port.writeChunk = 3;
  transport.send("G1 X10\n");
  EXPECT_EQ(port.written, "G1 X10\n");
}

TEST_F(UsbSerialTransportTest, WriteFailuresMarkTheLinkLost) {
  struct Case {
    qint64 writeResult;
    std::optional<int> code;
    QString message;
  };
  // -1 takes its text from the error code; 0 with no code gives the timeout text naming 0 bytes.
  // Either way the link ends disconnected, not in error.
  const std::vector<Case> cases{
      {-1, 31, QStringLiteral("写入失败：设备连接异常（设备可能已断开）")},
      {0, std::nullopt, QStringLiteral("写入超时（0 字节，设备可能已断开）")},
  };
  for (const Case& c : cases) {
    port = FakePort{};
    // Each case reconnects, since the previous case left the transport disconnected.
    test::runTask(transport.connect("COM3"));
    port.writeResult = c.writeResult;
    port.error = c.code;
    try {
      transport.send("?");
      ADD_FAILURE() << "send must fail";
    } catch (const TransportError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_EQ(transport.state(), TransportState::disconnected);
    EXPECT_FALSE(port.open);
    EXPECT_TRUE(
        warnings().contains(QStringLiteral("[USB] 写入失败，判定链路已断: TransportError: ") + c.message));
    // After the loss the port is closed, so any send throws the not-open text.
    try {
      transport.send("?");
      ADD_FAILURE() << "send after loss must fail";
    } catch (const TransportError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("串口未打开"));
    }
  }
}

// After the first failed poll, 30 ms more (about six 5 ms polls) must add no further state change
// or warning.
TEST_F(UsbSerialTransportTest, ReadFailureLogsOnceAndDisconnects) {
  test::runTask(transport.connect("COM3"));
  states.clear();
  port.readFails = true;
  port.error = 6;
  EXPECT_TRUE(test::waitUntil([&] { return transport.state() == TransportState::disconnected; }, 2s));
  test::pumpEvents(30ms);
  EXPECT_EQ(states, std::vector<TransportState>{TransportState::disconnected});
  EXPECT_EQ(warnings(),
            QStringList{QStringLiteral("[USB] 读取失败，判定链路已断: 设备句柄已失效（设备可能已断开）")});
}

TEST(UsbSerialPortsTest, RealPortThatDoesNotExist) {
  UsbSerialTransport transport;
  try {
    test::runTask(transport.connect(QStringLiteral("/dev/ttyNOSUCHPORT9")));
    ADD_FAILURE() << "connect must fail";
  } catch (const TransportError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("无法打开 /dev/ttyNOSUCHPORT9：找不到该串口（设备可能已断开）"));
  }
  EXPECT_EQ(transport.state(), TransportState::error);
  // uniquePortNames drops repeats and keeps each name at its first position.
  EXPECT_EQ(uniquePortNames({"COM3", "COM1", "COM3", "COM2", "COM1"}), (QStringList{"COM3", "COM1", "COM2"}));
  const QStringList listed = UsbSerialTransport::availablePorts();
  EXPECT_EQ(listed, uniquePortNames(listed));
}

}  // namespace
}  // namespace orbel
