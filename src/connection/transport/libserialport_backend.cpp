/*
 * Wraps one libserialport port behind SerialPortBackend. The constructor looks the port up by name
 * and throws SerialPortError when that fails. open then configure set up 8 data bits, no parity, 1
 * stop bit and no flow control at the given baud rate. Reads and writes go through the library's
 * nonblocking and blocking calls. Every result passes through check, which turns a negative result
 * into false or -1 and records the OS error code in lastError_. Readiness is offered as a file
 * descriptor on POSIX and as an event handle on Windows.
 */
#include "connection/transport/libserialport_backend.h"

#include <libserialport.h>

#include "connection/transport/serial_errors.h"

namespace orbel {

namespace {
// libserialport keeps the operating system's code only for SP_ERR_FAIL.
std::optional<int> codeOf(int result) {
  // Any other negative code (bad argument, memory, unsupported) yields nullopt, and check stores
  // that nullopt over any earlier code.
  if (result != SP_ERR_FAIL) return std::nullopt;
  return serialErrorCodeFromErrno(sp_last_error_code());
}
}  // namespace

LibSerialPortBackend::LibSerialPortBackend(const QString& name) {
  const QByteArray encoded = name.toLocal8Bit();
  // On success the library allocates port_; the destructor frees it with sp_free_port.
  const sp_return result = sp_get_port_by_name(encoded.constData(), &port_);
  if (result != SP_OK) {
    // A name the system does not know comes back as SP_ERR_ARG with the OS error kept (ENOENT).
    const bool hasOsError = result == SP_ERR_FAIL || result == SP_ERR_ARG;
    const int err = hasOsError ? sp_last_error_code() : 0;
    port_ = nullptr;
    throw SerialPortError(hasOsError ? serialErrorCodeFromErrno(err) : std::nullopt, err);
  }
}

LibSerialPortBackend::~LibSerialPortBackend() {
  close();
  if (port_) sp_free_port(port_);
}

bool LibSerialPortBackend::check(int result) {
  // Counts of zero or more are success, so a read or write that moved no bytes still returns true.
  if (result >= 0) return true;
  lastError_ = codeOf(result);
  return false;
}

bool LibSerialPortBackend::open() {
  if (!check(sp_open(port_, SP_MODE_READ_WRITE))) return false;
  open_ = true;
  return true;
}

bool LibSerialPortBackend::configure(int baudRate) {
  // The && chain stops at the first setting that fails, so lastError_ holds that setting's error
  // and the later settings are left untouched.
  return check(sp_set_baudrate(port_, baudRate)) && check(sp_set_bits(port_, 8)) &&
         check(sp_set_parity(port_, SP_PARITY_NONE)) && check(sp_set_stopbits(port_, 1)) &&
         check(sp_set_flowcontrol(port_, SP_FLOWCONTROL_NONE));
}

void LibSerialPortBackend::close() {
  if (readEvents_) {
    sp_free_event_set(readEvents_);
    readEvents_ = nullptr;
  }
  // A second close, including the one the destructor makes, does nothing beyond the event-set
  // check.
  if (!open_) return;
  open_ = false;
  sp_close(port_);
}

std::optional<qintptr> LibSerialPortBackend::readDescriptor() const {
#ifdef Q_OS_WIN
  return std::nullopt;
#else
  // The library's handle is the open file descriptor of the tty.
  int fd = -1;
  if (!open_ || sp_get_port_handle(port_, &fd) != SP_OK || fd < 0) return std::nullopt;
  return fd;
#endif
}

void* LibSerialPortBackend::readWaitHandle() const {
#ifdef Q_OS_WIN
  if (!open_) return nullptr;
  if (!readEvents_) {
    if (sp_new_event_set(&readEvents_) != SP_OK) return nullptr;
    // The count check comes before handles[0] is read, so an empty set is freed and null returned
    // rather than indexed.
    if (sp_add_port_events(readEvents_, port_, SP_EVENT_RX_READY) != SP_OK || readEvents_->count < 1) {
      sp_free_event_set(readEvents_);
      readEvents_ = nullptr;
      return nullptr;
    }
  }
  // The overlapped wait's event, signalled when the driver has received bytes.
  return static_cast<void**>(readEvents_->handles)[0];
#else
  return nullptr;
#endif
}

qint64 LibSerialPortBackend::bytesWaiting() {
  const int result = sp_input_waiting(port_);
  return check(result) ? result : -1;
}

QByteArray LibSerialPortBackend::readNonBlocking(qint64 max, bool& ok) {
  // The buffer is sized to max up front and then cut to the bytes actually read, or to zero when
  // the read fails.
  QByteArray buffer(max, Qt::Uninitialized);
  const int result = sp_nonblocking_read(port_, buffer.data(), static_cast<size_t>(max));
  ok = check(result);
  buffer.resize(ok ? result : 0);
  return buffer;
}

qint64 LibSerialPortBackend::blockingWrite(const char* data, qint64 size, std::chrono::milliseconds timeout) {
  // The result can be less than size when the timeout runs out; it is returned as it stands.
  const int result =
      sp_blocking_write(port_, data, static_cast<size_t>(size), static_cast<unsigned int>(timeout.count()));
  return check(result) ? result : -1;
}

QStringList LibSerialPortBackend::listPorts() {
  sp_port** ports = nullptr;
  // A failed listing and a null list both give an empty list.
  if (sp_list_ports(&ports) != SP_OK || !ports) return {};
  QStringList names;
  for (int i = 0; ports[i]; ++i) {
    const char* name = sp_get_port_name(ports[i]);
    if (!name) continue;
    names.append(QString::fromLocal8Bit(name));
  }
  sp_free_port_list(ports);
  return uniquePortNames(names);
}

// Keeps the first occurrence in input order; for example A, B, A becomes A, B.
QStringList uniquePortNames(const QStringList& names) {
  QStringList unique;
  for (const QString& name : names) {
    if (!unique.contains(name)) unique.append(name);
  }
  return unique;
}

}  // namespace orbel
