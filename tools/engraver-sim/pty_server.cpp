#include "pty_server.h"

#include "sim/engraver_sim.h"
#include "sim_record.h"

#include "connection/transport/serial_baud_rate.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace orbel::sim {

namespace {

bool writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    done += n;
  }
  return true;
}

// A new pseudo-terminal in raw mode whose path goes to standard output as one line. `slave` is our
// own handle on the terminal, which keeps it alive until the peer has shown up, after which a
// hang-up reads as EIO. Gives the master, or -1.
int openTerminal(int& slave, int baud) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::fprintf(stderr, "engraver-sim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
    if (master >= 0) ::close(master);
    return -1;
  }
  const char* path = ::ptsname(master);
  slave = ::open(path, O_RDWR | O_NOCTTY);
  if (slave >= 0) {
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
      ::cfmakeraw(&tio);
      // The board's own rate until the host sets its end.
      const speed_t speed = SerialBaudRate::toTermios(baud).value_or(B57600);
      ::cfsetispeed(&tio, speed);
      ::cfsetospeed(&tio, speed);
      ::tcsetattr(slave, TCSANOW, &tio);
    }
  }
  std::printf("%s\n", path);
  std::fflush(stdout);
  return master;
}

// The rate the host has set its end of the terminal to (a pseudo-terminal's master reads the
// settings of its slave), or 0 when it is none of the standard rates.
int hostRate(int master) {
  termios tio{};
  if (::tcgetattr(master, &tio) != 0) return 0;
  return SerialBaudRate::fromTermios(::cfgetispeed(&tio)).value_or(0);
}

}  // namespace

int servePty(const SimOptions& options) {
  int slave = -1;
  const int boardRate = options.config.serialRate();
  int master = openTerminal(slave, boardRate);
  if (master < 0) return 1;

  EngraverSim sim(options.config);
  std::optional<SimRecord> record;
  if (!options.recordPath.isEmpty()) {
    record.emplace(options.recordPath);
    record->update(sim, true);
  }
  bool linkDown = false;
  int misheardRate = -1;
  // A line whose two ends run at different rates carries only garbage: nothing gets across, and
  // the host is told once per rate it tries.
  const auto ratesMatch = [&] {
    const int rate = hostRate(master);
    if (rate == boardRate) return true;
    if (rate != misheardRate) {
      misheardRate = rate;
      std::fprintf(stderr,
                   "engraver-sim: violation at %.3f s: the host's port runs at %d baud, the board's at %d; "
                   "nothing gets across\n",
                   static_cast<double>(sim.now().count()) / 1e6, rate, boardRate);
    }
    return false;
  };
  sim.setOutputSink([&](const QByteArray& bytes) {
    if (!ratesMatch()) return;
    if (!writeAll(master, bytes)) linkDown = true;
  });
  const auto start = std::chrono::steady_clock::now();
  std::size_t violationsShown = 0;
  qsizetype linesShown = 0;
  bool peerSeen = false;
  int restartsSeen = 0;
  char buffer[4096];
  while (!linkDown) {
    const auto next = sim.nextEventIn();
    int timeoutMs = 50;
    if (next) timeoutMs = static_cast<int>(std::min<long long>(50, (next->count() + 999) / 1000));
    pollfd p{master, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    const auto elapsed =
        std::chrono::duration_cast<SimDuration>(std::chrono::steady_clock::now() - start) - sim.now();
    if (elapsed.count() > 0) sim.advance(elapsed);
    if (ready > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        if (!peerSeen && slave >= 0) {
          ::close(slave);
          slave = -1;
        }
        peerSeen = true;
        if (ratesMatch()) sim.write(QByteArrayView(buffer, n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        if (peerSeen) break;  // the peer hung up
        ::usleep(20'000);
      }
    }
    for (; violationsShown < sim.violations().size(); ++violationsShown) {
      const SimViolation& v = sim.violations()[violationsShown];
      std::fprintf(stderr, "engraver-sim: violation at %.3f s: %s\n", static_cast<double>(v.at.count()) / 1e6,
                   qPrintable(v.text));
    }
    if (options.verbose) {
      for (; linesShown < sim.receivedLines().size(); ++linesShown) {
        std::fprintf(stderr, "engraver-sim: < %s\n", sim.receivedLines()[linesShown].constData());
      }
    }
    if (sim.restarts() != restartsSeen) {
      restartsSeen = sim.restarts();
      if (options.config.restartLink == SimRestartLink::gone) {
        std::fprintf(stderr, "engraver-sim: restarted, not coming back\n");
        break;
      }
      if (options.config.restartLink == SimRestartLink::newTerminal) {
        // A USB board that resets drops off the bus and enumerates again under a new name.
        if (slave >= 0) ::close(slave);
        ::close(master);
        master = openTerminal(slave, boardRate);
        if (master < 0) return 1;
        peerSeen = false;
        continue;
      }
    }
    if (record) record->update(sim);
    if (sim.hungUp()) {
      std::fprintf(stderr, "engraver-sim: hanging up as told\n");
      break;
    }
  }
  if (record) record->update(sim, true);
  if (slave >= 0) ::close(slave);
  ::close(master);
  return 0;
}

}  // namespace orbel::sim
