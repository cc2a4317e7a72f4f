// The whole byte path over a real pseudo-terminal: serial transport, logging wrapper,
// demultiplexer and command queue against a scripted engraver on the master side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "connection/protocol/command_queue.h"
#include "connection/protocol/protocol_demux.h"
#include "connection/protocol/ruva/ruva_commands.h"
#include "connection/transport/logging_transport.h"
#include "connection/transport/termios_port_backend.h"
#include "connection/transport/transport_error.h"
#include "connection/transport/usb_serial_transport.h"
#include "core/logging/app_logger.h"
#include "support/test_support.h"

namespace orbel {
namespace {

using namespace std::chrono_literals;

// Answers GRBL lines with "ok" (and "$I" with its information lines first), the identify
// frame with a model code, all in pieces that split lines and frames across writes.
class ScriptedEngraver {
 public:
  explicit ScriptedEngraver(int masterFd) : fd_(masterFd), notifier_(masterFd, QSocketNotifier::Read) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { readHost(); });
    QObject::connect(&demux_, &ProtocolDemux::events, [this](const ProtocolEvent& e) { answer(e); });
  }
  ~ScriptedEngraver() { close(); }

  void close() {
    notifier_.setEnabled(false);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  QStringList linesSeen;
  std::vector<RuvaFrame> framesSeen;

 private:
  void readHost() {
    char buffer[512];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      demux_.feed(QByteArrayView(buffer, n));
    }
  }
  void write(const QByteArray& bytes) {
    // Two writes, split in the middle, so the host sees partial lines and frames.
    const qsizetype half = bytes.size() / 2;
    ASSERT_EQ(::write(fd_, bytes.constData(), half), half);
    ASSERT_EQ(::write(fd_, bytes.constData() + half, bytes.size() - half), bytes.size() - half);
  }
  void answer(const ProtocolEvent& event) {
    if (const auto* line = std::get_if<GrblLineEvent>(&event)) {
      linesSeen << line->line;
      if (line->line == QLatin1String("$I")) {
        write("[VER:1.1h.20190825:]\r\n[OPT:VL,15,256]\r\nok\r\n");
      } else if (line->line.startsWith(QLatin1String("$X"))) {
        write("error:9\r\n");
      } else {
        // A status report and a frame wedged between the line and its reply.
        write("<Idle|MPos:1.000,2.000,0.000|FS:0,0>\r\n" +
              RuvaFrame{0x10, 0, QByteArray::fromHex("0204"), RuvaFrameTail::fixed}.encode() + "ok\r\n");
      }
      return;
    }
    const RuvaFrame& frame = std::get<RuvaFrameEvent>(event).frame;
    framesSeen.push_back(frame);
    if (frame == buildIdentify())
      write(RuvaFrame{0x00, 1, QByteArray::fromHex("00330000"), RuvaFrameTail::fixed}.encode());
  }

  int fd_;
  QSocketNotifier notifier_;
  ProtocolDemux demux_;
};

TEST(LinkEndToEndTest, LinesAndFramesOverAPseudoTerminal) {
  QTemporaryDir dir;
  AppLogger& log = AppLogger::instance();
  log.resetForTesting();
  log.initAt(dir.path());
  log.setMinLevel(LogLevel::debug);

  int master = -1;
  int slave = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ScriptedEngraver engraver(master);

  auto usb = std::make_shared<UsbSerialTransport>();
  LoggingTransport link(usb);
  test::runTask(usb->connect(QString::fromLocal8Bit(name)));
  ::close(slave);
  ASSERT_EQ(link.state(), TransportState::connected);

  ProtocolDemux demux;
  CommandQueue queue([&link](const QByteArray& bytes) { link.send(bytes); });
  std::vector<RuvaFrame> frames;
  std::vector<GrblStatus> statuses;
  QObject::connect(&link, &ITransport::incoming, &demux, [&](const QByteArray& chunk) { demux.feed(chunk); });
  QObject::connect(&demux, &ProtocolDemux::events, [&](const ProtocolEvent& e) {
    if (const auto* line = std::get_if<GrblLineEvent>(&e)) {
      queue.onLine(line->line);
    } else {
      frames.push_back(std::get<RuvaFrameEvent>(e).frame);
    }
  });
  QObject::connect(&queue, &CommandQueue::statusStream, [&](const GrblStatus& s) { statuses.push_back(s); });

  // Three commands in flight at once, interleaved with a maker request.
  CommandReply info = queue.send("$I");
  CommandReply move = queue.send("G0 X1 Y2");
  link.send(buildIdentify().encode());
  CommandReply unlock = queue.send("$X");
  const auto infoResult = test::runTask(info.waitFor(3s));
  ASSERT_TRUE(infoResult);
  EXPECT_TRUE(infoResult->ok);
  EXPECT_EQ(infoResult->responses, (QStringList{"[VER:1.1h.20190825:]", "[OPT:VL,15,256]"}));
  ASSERT_TRUE(test::waitUntil([&] { return move.isDone() && unlock.isDone(); }, 3s));
  EXPECT_TRUE(move.result()->ok);
  EXPECT_EQ(unlock.result()->error, QStringLiteral("error:9"));
  EXPECT_EQ(engraver.linesSeen, (QStringList{"$I", "G0 X1 Y2", "$X"}));
  ASSERT_EQ(engraver.framesSeen.size(), 1u);
  ASSERT_TRUE(test::waitUntil([&] { return frames.size() == 2; }, 3s));
  EXPECT_EQ(frames[0].payload, QByteArray::fromHex("0204"));
  EXPECT_EQ(frames[1].payload, QByteArray::fromHex("00330000"));
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].machinePos, (Vec3{1, 2, 0}));
  EXPECT_EQ(queue.inFlightBytes(), 0);

  // The debug log holds every chunk, escaped.
  const QStringList lines = test::readLines(dir.filePath(QStringLiteral("logs/ruva.log")));
  EXPECT_TRUE(lines.filter(QStringLiteral("[DEBUG] [usb] TX \"$I\\n\"")).size() == 1)
      << lines.join('\n').toStdString();
  EXPECT_EQ(lines.filter(QStringLiteral("[DEBUG] [usb] TX \"\\xff\\xaa\\x08\\x01\\x01Z\\xa5U\"")).size(), 1);
  EXPECT_FALSE(lines.filter(QStringLiteral("[DEBUG] [usb] RX \"")).isEmpty());

  // The engraver goes away: the next poll notices, and sends fail.
  std::vector<TransportState> states;
  QObject::connect(&link, &ITransport::stateChanges, [&](TransportState s) { states.push_back(s); });
  QElapsedTimer clock;
  clock.start();
  engraver.close();
  ASSERT_TRUE(test::waitUntil([&] { return link.state() == TransportState::disconnected; }, 2s));
  EXPECT_LT(clock.elapsed(), 500) << "one 20 ms poll, with room for a slow sanitizer build";
  EXPECT_EQ(states, std::vector<TransportState>{TransportState::disconnected});
  try {
    queue.send("?");
    ADD_FAILURE() << "send must fail on a lost link";
  } catch (const TransportError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("串口未打开"));
  }
  queue.dispose();
  log.resetForTesting();
}

// A pseudo-terminal read only on the transport's timer, as a port without an arrival signal is.
class PolledTermiosBackend : public TermiosPortBackend {
 public:
  using TermiosPortBackend::TermiosPortBackend;
  std::optional<qintptr> readDescriptor() const override { return std::nullopt; }
};

// The median time from a reply written on the engraver's side to the transport handing it on,
// over many replies, so one late wake-up on a loaded machine does not decide it.
double medianArrivalToReadMs(UsbSerialTransport::Options options) {
  int master = -1;
  int slave = -1;
  char name[128] = {};
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return -1;
  UsbSerialTransport usb(std::move(options));
  test::runTask(usb.connect(QString::fromLocal8Bit(name)));
  ::close(slave);

  using Clock = std::chrono::steady_clock;
  QByteArray received;
  Clock::time_point readAt;
  QEventLoop loop;
  QObject::connect(&usb, &ITransport::incoming, &loop, [&](const QByteArray& chunk) {
    received += chunk;
    readAt = Clock::now();
    if (received.endsWith('\n')) loop.quit();
  });
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  std::vector<double> gapsMs;
  for (int i = 0; i < 40; ++i) {
    received.clear();
    // Written while the loop sleeps in its wait, as a controller's reply would come.
    Clock::time_point writtenAt;
    QTimer::singleShot(3, &loop, [&] {
      writtenAt = Clock::now();
      if (::write(master, "ok\r\n", 4) != 4) loop.quit();
    });
    limit.start(5000);
    loop.exec();
    if (received != "ok\r\n") break;
    gapsMs.push_back(std::chrono::duration<double, std::milli>(readAt - writtenAt).count());
  }
  test::runTask(usb.disconnect());
  ::close(master);
  if (gapsMs.size() != 40) return -1;
  std::sort(gapsMs.begin(), gapsMs.end());
  return gapsMs[gapsMs.size() / 2];
}

// Each reply is read as soon as it reaches the port, not on the next tick of the 20 ms poll.
// Measured beside a polled port on the same machine at the same time, so the kernel's own delay
// in moving bytes through the terminal (long on a loaded machine) counts for both alike.
// A terminal in use by one session is refused to a second opener (another program, or a probe
// of this one), which would otherwise read the answers meant for the first.
TEST(LinkEndToEndTest, ATerminalInUseIsRefusedToASecondOpenerUntilItIsFree) {
  int master = -1;
  int slave = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  const QString port = QString::fromLocal8Bit(name);
  UsbSerialTransport first;
  UsbSerialTransport second;
  test::runTask(first.connect(port));
  ASSERT_EQ(first.state(), TransportState::connected);
  QString refusal;
  try {
    test::runTask(second.connect(port));
  } catch (const TransportError& e) {
    refusal = e.message();
  }
  EXPECT_EQ(refusal, QStringLiteral("无法打开 ") + port +
                         QStringLiteral("：端口已被其他程序占用，请关闭占用程序后重试"));
  EXPECT_EQ(second.state(), TransportState::error);
  test::runTask(first.disconnect());
  test::runTask(second.connect(port));
  EXPECT_EQ(second.state(), TransportState::connected);
  test::runTask(second.disconnect());
  ::close(slave);
  ::close(master);
}

TEST(LinkEndToEndTest, RepliesAreReadAsTheyArrive) {
  UsbSerialTransport::Options onArrival;
  {
    UsbSerialTransport probe(onArrival);
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    test::runTask(probe.connect(QString::fromLocal8Bit(name)));
    EXPECT_TRUE(probe.readsOnArrival());
    test::runTask(probe.disconnect());
    ::close(slave);
    ::close(master);
  }
  UsbSerialTransport::Options polled;
  polled.portFactory = [](const QString& name) -> std::unique_ptr<SerialPortBackend> {
    return std::make_unique<PolledTermiosBackend>(name);
  };
  const double polledMs = medianArrivalToReadMs(polled);
  const double arrivalMs = medianArrivalToReadMs(onArrival);
  ASSERT_GE(polledMs, 0);
  ASSERT_GE(arrivalMs, 0);
  // A 20 ms tick leaves a reply waiting 10 ms on average; reading on arrival takes that away.
  EXPECT_LT(arrivalMs + 5.0, polledMs)
      << "median gap on arrival " << arrivalMs << " ms, polled " << polledMs << " ms";
}

}  // namespace
}  // namespace orbel
