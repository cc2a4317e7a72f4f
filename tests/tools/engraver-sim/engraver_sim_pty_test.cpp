/*
 * Runs the engraver-sim executable with --pty and time scale 0 and reads the pseudo-terminal path
 * it prints as the first line of standard output. The test opens that terminal in raw mode and
 * exchanges Grbl traffic over it: the banner, $I, a G0 move and a ? status query. It then closes
 * the terminal and expects the program to exit with code 0 and an empty standard error.
 */
#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads from the terminal until `until` appears or two seconds pass.
QByteArray readUntil(int fd, const QByteArray& until) {
  QByteArray got;
  QDeadlineTimer deadline(2000);
  while (!got.contains(until) && !deadline.hasExpired()) {
    pollfd p{fd, POLLIN, 0};
    // A 50 ms poll keeps each pass short so the two-second deadline is checked often; a read that
    // returns zero or less is ignored and the loop goes on.
    if (::poll(&p, 1, 50) > 0) {
      char buffer[512];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, n);
    }
  }
  return got;
}

TEST(EngraverSimProgram, ServesGrblOnAPseudoTerminalUntilThePeerHangsUp) {
  const QString program = QStringLiteral(ENGRAVER_SIM_PROGRAM);
  QProcess sim;
  sim.start(program, {"--pty", "--time-scale", "0"});
  ASSERT_TRUE(sim.waitForStarted(5000)) << program.toStdString();
  ASSERT_TRUE(sim.waitForReadyRead(5000));
  const QByteArray path = sim.readLine().trimmed();
  ASSERT_TRUE(path.startsWith("/dev/")) << path.toStdString();

  // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  // Raw mode turns off line editing and newline translation, so the \r\n bytes the simulator sends
  // arrive unchanged.
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);
  EXPECT_TRUE(readUntil(fd, "\r\n").contains("Grbl 1.1h"));
  ASSERT_EQ(::write(fd, "$I\n", 3), 3);
  EXPECT_EQ(readUntil(fd, "ok\r\n"), "[VER:1.1h.20190825:]\r\n[OPT:VL,15,128]\r\nok\r\n");
  ASSERT_EQ(::write(fd, "G0 X10\n", 7), 7);
  EXPECT_EQ(readUntil(fd, "ok\r\n"), "ok\r\n");
  // ? goes out without a newline; the reply is read up to the closing ">" of the status report.
  ASSERT_EQ(::write(fd, "?", 1), 1);
  EXPECT_TRUE(readUntil(fd, ">\r\n").startsWith("<Idle|MPos:10.000,0.000,0.000|"));
  ::close(fd);
  // Closing the terminal is the hang-up the program is expected to end on.
  EXPECT_TRUE(sim.waitForFinished(5000));
  EXPECT_EQ(sim.exitCode(), 0);
  EXPECT_TRUE(sim.readAllStandardError().isEmpty());
}

}  // namespace
