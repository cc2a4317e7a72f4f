// The engraver-sim program across a board restart after its system image: with --after-restart
// new-pty it hangs up its terminal and serves the same board on a new one, whose path is the next
// line of standard output; with gone it ends.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>

#include "connection/protocol/ruva/flash_frames.h"
#include "connection/protocol/ruva/ruva_app_info.h"
#include "connection/protocol/ruva/ruva_commands.h"
#include "sim/flash_device.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace orbel::sim {
namespace {

// Opens the terminal without making it the controlling one and sets raw mode so frame bytes pass
// unchanged; a failed open returns the negative descriptor as is.
int openRaw(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY);
  if (fd < 0) return fd;
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

void send(int fd, const RuvaFrame& frame) {
  const QByteArray bytes = frame.encode();
  // A short write fails the test; the fatal assertion ends only this helper.
  ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
}

// The first frame of command `cmd` the board sends within two seconds (text lines are skipped).
std::optional<RuvaFrame> readFrame(int fd, std::uint8_t cmd) {
  QByteArray got;
  QDeadlineTimer deadline(2000);
  while (!deadline.hasExpired()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      char buffer[512];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, n);
    }
    // Every 0xFF read so far is tried as a frame start, from the beginning on each pass, so text
    // lines and frames of other commands are passed over.
    for (qsizetype at = got.indexOf(char(0xFF)); at >= 0; at = got.indexOf(char(0xFF), at + 1)) {
      if (const auto frame = RuvaFrame::tryDecode(QByteArrayView(got).sliced(at));
          frame && frame->cmd == cmd) {
        return frame;
      }
    }
  }
  return std::nullopt;
}

void flashSystemImage(int fd) {
  const QByteArray image(700, 'S');
  // The 300 ms pause gives the switch to the system app time before the erase arrives.
  send(fd, buildSwitchApp(RuvaDeviceApp::system));
  ::usleep(300'000);
  send(fd, buildEraseFlash(0x08000000, 700));
  // Flash results come back in frames of command 0x30.
  const auto erased = readFrame(fd, 0x30);
  ASSERT_TRUE(erased);
  EXPECT_EQ(parseFlashResult(*erased, RuvaFlashOp::erase), 0);
  // No reply is awaited for the write frames; the next result read is the one for SET APP.
  for (const RuvaFrame& frame : buildWriteFlashFrames(image, 0x08000000)) send(fd, frame);
  RuvaSetAppRequest request;
  request.appCode = 1;
  request.version = {1, 5, 0};
  request.flashAddr = 0x08000000;
  request.length = 700;
  request.checkCode = FlashDevice::checkCodeOf(image);
  send(fd, buildSetApp(request));
  const auto set = readFrame(fd, 0x30);
  ASSERT_TRUE(set);
  EXPECT_EQ(parseFlashResult(*set, RuvaFlashOp::setApp), 0);
}

TEST(EngraverSimProgram, ComesBackOnANewTerminalAfterTheSystemImage) {
  QProcess sim;
  sim.start(QStringLiteral(ENGRAVER_SIM_PROGRAM),
            {"--pty", "--time-scale", "0", "--after-restart", "new-pty"});
  ASSERT_TRUE(sim.waitForStarted(5000));
  ASSERT_TRUE(sim.waitForReadyRead(5000));
  // The first line of standard output is the first terminal's path.
  const int fd = openRaw(sim.readLine().trimmed());
  ASSERT_GE(fd, 0);
  flashSystemImage(fd);

  // The board restarts: the old terminal goes, a new one is announced.
  QDeadlineTimer deadline(5000);
  while (!sim.canReadLine() && !deadline.hasExpired()) sim.waitForReadyRead(100);
  // The second line is the new terminal, announced after the restart.
  const QByteArray second = sim.readLine().trimmed();
  ASSERT_TRUE(second.startsWith("/dev/")) << second.toStdString();
  ::close(fd);
  const int again = openRaw(second);
  ASSERT_GE(again, 0);
  send(again, buildReadAppInfo());
  // The table on the new terminal must show the system image version 1.5.0 set before the restart.
  const auto table = readFrame(again, 0x10);
  ASSERT_TRUE(table);
  EXPECT_EQ(RuvaAppInfo::parse(*table).entries.at(1).version, (RuvaVersion{1, 5, 0}));
  ::close(again);
  // Closing the second terminal lets the program end.
  EXPECT_TRUE(sim.waitForFinished(5000));
  EXPECT_TRUE(sim.readAllStandardError().isEmpty());
}

TEST(EngraverSimProgram, EndsAfterTheSystemImageWhenToldItIsGone) {
  QProcess sim;
  sim.start(QStringLiteral(ENGRAVER_SIM_PROGRAM), {"--pty", "--time-scale", "0", "--after-restart", "gone"});
  ASSERT_TRUE(sim.waitForStarted(5000));
  ASSERT_TRUE(sim.waitForReadyRead(5000));
  const int fd = openRaw(sim.readLine().trimmed());
  ASSERT_GE(fd, 0);
  flashSystemImage(fd);
  // With gone the program ends after the restart without announcing a new terminal.
  EXPECT_TRUE(sim.waitForFinished(5000));
  EXPECT_EQ(sim.exitCode(), 0);
  ::close(fd);
}

}  // namespace
}  // namespace orbel::sim
