/*
 * Drives a pseudo-terminal through raw POSIX calls. open takes an exclusive advisory lock on a
 * non-blocking descriptor, and configure sets raw 8N1 at a table rate. Reads and writes then use
 * that descriptor without blocking the caller longer than the write time-out. Every failure goes
 * through fail, which stores the errno's mapped Windows code for lastError. The factory here picks
 * this backend for pseudo-terminals and libserialport for every other name.
 */
#include "connection/transport/termios_port_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "connection/transport/libserialport_backend.h"
#include "connection/transport/serial_baud_rate.h"
#include "connection/transport/serial_errors.h"

namespace orbel {

TermiosPortBackend::TermiosPortBackend(QString path) : path_(std::move(path)) {}

TermiosPortBackend::~TermiosPortBackend() {
  close();
}

void TermiosPortBackend::fail(int errnoValue) {
  // Unmapped errors still count as failures: the generic text, not silence.
  lastError_ = serialErrorCodeFromErrno(errnoValue);
}

bool TermiosPortBackend::open() {
  const QByteArray encoded = path_.toLocal8Bit();
  // O_NONBLOCK keeps reads and writes from stalling the event loop, O_NOCTTY stops the terminal
  // becoming the program's controlling terminal, and O_CLOEXEC keeps the descriptor out of child
  // processes.
  const int fd = ::open(encoded.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    fail(errno);
    return false;
  }
  // One opener at a time: a second program (or a second session of this one) reading the same
  // terminal would take answers meant for the job running on it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A lock held elsewhere reports EWOULDBLOCK, which has no row; turning it into EBUSY gives the
    // port-in-use text (code 32) instead of the generic one.
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    fail(error);
    return false;
  }
  fd_ = fd;
  return true;
}

// Must follow a successful open, since it works on fd_. A rate outside the table, say 250000,
// fails with EINVAL (code 22) before the terminal is touched.
bool TermiosPortBackend::configure(int baudRate) {
  const std::optional<unsigned int> speed = SerialBaudRate::toTermios(baudRate);
  if (!speed) {
    fail(EINVAL);
    return false;
  }
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) {
    fail(errno);
    return false;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  // VMIN 0 and VTIME 0 make read return at once with whatever is there, matching the non-blocking
  // descriptor.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0 ||
      ::tcsetattr(fd_, TCSANOW, &tio) != 0) {
    fail(errno);
    return false;
  }
  return true;
}

void TermiosPortBackend::close() {
  // A second call, or the destructor after an explicit close, does nothing. Closing the descriptor
  // also drops its flock lock.
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

qint64 TermiosPortBackend::bytesWaiting() {
  int waiting = 0;
  if (::ioctl(fd_, FIONREAD, &waiting) != 0) {
    fail(errno);
    return -1;
  }
  if (waiting > 0) return waiting;
  // A pseudo-terminal whose other end closed may still answer FIONREAD: ask for a hang-up.
  pollfd p{fd_, POLLIN, 0};
  // Only a hang-up or error without readable data counts as lost; with POLLIN set, the next read
  // still gets the remaining bytes.
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) {
    fail(EIO);
    return -1;
  }
  return 0;
}

QByteArray TermiosPortBackend::readNonBlocking(qint64 max, bool& ok) {
  QByteArray buffer(max, Qt::Uninitialized);
  const ssize_t n = ::read(fd_, buffer.data(), static_cast<size_t>(max));
  // Nothing to read yet, or an interrupted call, is not a failure: ok is true and the result is
  // empty.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    ok = true;
    return {};
  }
  if (n < 0) {
    fail(errno);
    ok = false;
    return {};
  }
  ok = true;
  // A read of 0 bytes gives an empty array with ok true, so the caller sees no data rather than a
  // failure.
  buffer.resize(n);
  return buffer;
}

qint64 TermiosPortBackend::blockingWrite(const char* data, qint64 size, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  qint64 written = 0;
  // A short write advances the offset and loops; a would-block waits on POLLOUT for whatever
  // remains of one shared deadline. For example, a 2000 ms time-out with 300 ms left polls at most
  // 300 ms, then tries again.
  while (written < size) {
    const ssize_t n = ::write(fd_, data + written, static_cast<size_t>(size - written));
    if (n > 0) {
      written += n;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      fail(errno);
      return -1;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // When time is up, the partial count is returned; it is 0 when nothing went out, which the
    // transport treats as a time-out.
    if (left.count() <= 0) break;
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) {
      fail(errno);
      return -1;
    }
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      fail(EIO);
      return -1;
    }
  }
  return written;
}

bool isPseudoTerminal(const QString& name) {
  struct stat st {};
  const QByteArray encoded = name.toLocal8Bit();
  if (::stat(encoded.constData(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  // Unix98 pseudo-terminal slaves use majors 136 to 143.
  const unsigned int m = major(st.st_rdev);
  return m >= 136 && m <= 143;
}

std::unique_ptr<SerialPortBackend> createSerialPortBackend(const QString& name) {
  // Any other name, including one that stat cannot read, goes to libserialport.
  if (isPseudoTerminal(name)) return std::make_unique<TermiosPortBackend>(name);
  return std::make_unique<LibSerialPortBackend>(name);
}

}  // namespace orbel
