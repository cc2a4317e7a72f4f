/*
 * Serves an EngraverSim on a pseudo-terminal from a background thread. open() creates a raw
 * terminal and starts serve(), whose loop polls the master for host bytes. Its timeout is no
 * longer than the simulator's next event. Each pass moves simulated time up to the wall-clock time
 * since construction and feeds what was read to the simulator. The simulator's output sink writes
 * replies back to the master. serve holds mutex_ around every use of the simulator. stopThread()
 * sets stop_ and joins the thread, both before a new terminal is opened and on destruction.
 */
#include "sim_pty_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>

namespace orbel::sim {

namespace {

// An interrupted write is retried, and a full non-blocking master waits up to 20 ms for room
// before trying again. Any other error gives false after only part of the bytes went out.
bool writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 20);
        continue;
      }
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace

// started_ is the wall-clock instant that simulated time is measured from.
SimPtyHost::SimPtyHost(SimConfig config)
    : sim_(std::make_unique<EngraverSim>(std::move(config))), started_(std::chrono::steady_clock::now()) {}

SimPtyHost::~SimPtyHost() {
  stopThread();
}

void SimPtyHost::stopThread() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  // Cleared after the join, so a thread started later does not see the old stop request.
  stop_ = false;
  running_ = false;
}

QString SimPtyHost::open() {
  stopThread();
  // Non-blocking, so a master with no room makes writeAll wait in poll instead of stalling inside
  // write.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    if (master >= 0) ::close(master);
    return {};
  }
  const QString path = QString::fromLocal8Bit(::ptsname(master));
  path_ = path;
  // Raw, like a serial port, before the host opens it.
  if (const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY); slave >= 0) {
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::close(slave);
  }
  running_ = true;
  // The thread owns `master` from here on, and serve() closes it when it ends.
  thread_ = std::thread([this, master] { serve(master); });
  return path;
}

void SimPtyHost::hangUp() {
  stopThread();
}

std::int64_t SimPtyHost::unreadByHost() const {
  if (!running_ || path_.isEmpty()) return 0;
  // The terminal's input queue is shared by everyone who has it open: look, read nothing.
  const int fd = ::open(path_.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  int pending = 0;
  // A failed FIONREAD counts as nothing pending.
  if (::ioctl(fd, FIONREAD, &pending) != 0) pending = 0;
  ::close(fd);
  return pending;
}

void SimPtyHost::hangUpAfterHostBytes(std::int64_t bytes) {
  // serve() reads this at its next read, so the count runs from then on.
  hangUpAfter_ = bytes;
}

void SimPtyHost::serve(int master) {
  {
    std::lock_guard lock(mutex_);
    // From here on the simulator's output goes straight to the master.
    sim_->setOutputSink([master](const QByteArray& bytes) { writeAll(master, bytes); });
  }
  char buffer[4096];
  while (!stop_) {
    int timeoutMs = 5;
    {
      std::lock_guard lock(mutex_);
      if (const auto next = sim_->nextEventIn()) {
        // Rounds the microseconds to the next event up to whole milliseconds and caps the wait at
        // 5 ms: 1200 µs waits 2 ms, and an event already due does not wait.
        timeoutMs = static_cast<int>(std::clamp<long long>((next->count() + 999) / 1000, 0, 5));
      }
    }
    pollfd p{master, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready > 0 && !(p.revents & POLLIN)) {
      // No one has the terminal open (yet, or any more): nothing to read, do not spin.
      ::usleep(static_cast<useconds_t>(timeoutMs > 0 ? timeoutMs : 1) * 1000);
    }
    std::lock_guard lock(mutex_);
    const auto elapsed = std::chrono::duration_cast<SimDuration>(std::chrono::steady_clock::now() - started_);
    // Simulated time only moves forward to match the wall clock; it is never rewound.
    if (elapsed > sim_->now()) sim_->advance(elapsed - sim_->now());
    if (ready > 0 && (p.revents & POLLIN)) {
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        const std::int64_t limit = hangUpAfter_;
        if (limit > 0) {
          // Only the bytes before the cut reach the board.
          const std::int64_t take = std::min<std::int64_t>(n, limit);
          sim_->write(QByteArrayView(buffer, static_cast<qsizetype>(take)));
          // With a limit of 100, a 64-byte read passes all 64 and leaves 36. A second 64-byte read
          // passes 36, stores -1 to mark the cut, and ends the loop.
          hangUpAfter_ = limit - take == 0 ? -1 : limit - take;
          if (limit - take == 0) break;
        } else {
          sim_->write(QByteArrayView(buffer, n));
        }
      }
    }
  }
  sim_->setOutputSink({});
  ::close(master);
  // The cut mark is reset to 0, so a later open() serves without a cut.
  if (hangUpAfter_ < 0) {
    hangUpAfter_ = 0;
  }
  // Counts every end of serving, whether it came from stop_ or from the cut.
  ++hangUps_;
  running_ = false;
}

}  // namespace orbel::sim
