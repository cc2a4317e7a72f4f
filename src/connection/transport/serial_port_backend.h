#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orbel {

// One serial port as the USB transport drives it: libserialport for real ports, POSIX termios
// for pseudo-terminals (which libserialport cannot open). Failures report the Windows code of
// their row in the serial error table through lastError().
class SerialPortBackend {
 public:
  virtual ~SerialPortBackend() = default;

  virtual bool open() = 0;  // for reading and writing
  // The given rate (one of SerialBaudRate::standard()), 8 data bits, no parity, 1 stop bit, no
  // flow control.
  virtual bool configure(int baudRate) = 0;
  virtual bool isOpen() const = 0;
  virtual void close() = 0;

  // Bytes waiting to be read, or -1 on failure (a lost device).
  virtual qint64 bytesWaiting() = 0;
  // Reads up to `max` bytes without blocking; an empty result with ok false on failure.
  virtual QByteArray readNonBlocking(qint64 max, bool& ok) = 0;
  // Writes until done or the time-out passes: the bytes written, 0 when none went out in time,
  // -1 on failure.
  virtual qint64 blockingWrite(const char* data, qint64 size, std::chrono::milliseconds timeout) = 0;

  // The Windows code of the last failure, or none.
  virtual std::optional<int> lastError() const = 0;

  // What wakes the reader when bytes arrive: a descriptor that polls readable (POSIX), or an
  // event handle that is signalled (Windows). None where the port offers neither; the
  // transport then polls on a timer.
  virtual std::optional<qintptr> readDescriptor() const { return std::nullopt; }
  virtual void* readWaitHandle() const { return nullptr; }
};

// Creates the port object for a name; throws SerialPortError when that fails.
using SerialPortFactory = std::function<std::unique_ptr<SerialPortBackend>(const QString& name)>;

// The program's factory: termios for pseudo-terminals, libserialport for everything else.
std::unique_ptr<SerialPortBackend> createSerialPortBackend(const QString& name);

// The names with duplicates removed, keeping the first occurrence and the order.
QStringList uniquePortNames(const QStringList& names);

// Whether the name is a pseudo-terminal slave (directly or through a symbolic link).
bool isPseudoTerminal(const QString& name);

}  // namespace orbel
