/*
 * Runs a serial link on the event loop. connect builds a backend through the factory, opens and
 * configures it, then watchPort hooks a read notifier or starts the poll timer. Every wake-up goes
 * through readWaiting, which emits each chunk it reads. Sends write synchronously in a loop, each
 * write call with its own time-out. Any failed read or write goes to markLost, which unhooks the
 * watchers, closes the port and reports disconnected; disconnect does the same on request.
 */
#include "connection/transport/usb_serial_transport.h"

#include <QPointer>

#include <QtGlobal>
#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

#include "connection/transport/libserialport_backend.h"
#include "connection/transport/serial_errors.h"
#include "connection/transport/transport_error.h"
#include "core/logging/app_logger.h"

namespace orbel {

namespace {
// A descriptor that keeps saying "readable" with nothing to read (a driver quirk) would spin
// the loop: after this many empty wake-ups in a row it rests for one poll interval.
constexpr int kEmptyWakeUpsBeforeRest = 64;
}  // namespace

UsbSerialTransport::UsbSerialTransport(QObject* parent) : UsbSerialTransport(Options{}, parent) {}

UsbSerialTransport::UsbSerialTransport(Options options, QObject* parent)
    : ITransport(parent), options_(std::move(options)), pollTimer_(this), notifierRest_(this) {
  // A precise timer keeps the poll close to its period.
  pollTimer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&pollTimer_, &QTimer::timeout, this, &UsbSerialTransport::poll);
  notifierRest_.setSingleShot(true);
  // Re-enables a notifier that onReadable paused after too many empty wake-ups.
  QObject::connect(&notifierRest_, &QTimer::timeout, this, [this] { setNotifierEnabled(true); });
}

UsbSerialTransport::~UsbSerialTransport() {
  // The owner may let the transport go from a listener of what the notifier just woke us for.
  unwatchPort();
  closePort();
}

QStringList UsbSerialTransport::availablePorts() {
  try {
    return LibSerialPortBackend::listPorts();
  } catch (...) {
    return {};
  }
}

QCoro::Task<void> UsbSerialTransport::connect(QString portName, int baudRate) {
  // Drops any previous port first, so the same object can reconnect.
  co_await disconnect();
  setState(TransportState::connecting);

  std::unique_ptr<SerialPortBackend> port;
  try {
    port = options_.portFactory(portName);
  } catch (const std::exception& e) {
    setState(TransportState::error);
    throw TransportError(QStringLiteral("无法打开 ") + portName + QStringLiteral("：") + errorText(e));
  }
  if (!port->open()) {
    // The code is read before the backend is destroyed, because lastError lives in it.
    const std::optional<int> code = port->lastError();
    port.reset();
    setState(TransportState::error);
    throw TransportError(QStringLiteral("无法打开 ") + portName + QStringLiteral("：") +
                         friendlySerialError(code));
  }
  if (!port->configure(baudRate)) {
    const std::optional<int> code = port->lastError();
    port->close();
    port.reset();
    setState(TransportState::error);
    throw TransportError(QStringLiteral("无法配置 ") + portName + QStringLiteral("：") +
                         friendlySerialError(code));
  }
  // Only a port that both opened and configured is kept; every earlier exit leaves port_ null and
  // the state at error.
  port_ = std::move(port);
  watchPort();
  setState(TransportState::connected);
}

void UsbSerialTransport::watchPort() {
  // A fresh port starts its count of empty wake-ups at zero.
  emptyWakeUps_ = 0;
#ifdef Q_OS_WIN
  if (void* handle = port_->readWaitHandle()) {
    auto notifier = std::make_unique<QWinEventNotifier>(handle);
    QObject::connect(notifier.get(), &QWinEventNotifier::activated, this, &UsbSerialTransport::onReadable);
    readNotifier_ = std::move(notifier);
  }
  // The overlapped wait is re-armed by the library's own reads; the poll stays as a backstop so
  // a wait it did not re-arm never stalls the link for longer than one tick.
  pollTimer_.start(options_.pollInterval);
#else
  if (const std::optional<qintptr> fd = port_->readDescriptor()) {
    auto notifier = std::make_unique<QSocketNotifier>(*fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, this, &UsbSerialTransport::onReadable);
    readNotifier_ = std::move(notifier);
  } else {
    // POSIX polls only when there is no descriptor; with one, the notifier alone drives reads.
    pollTimer_.start(options_.pollInterval);
  }
#endif
}

void UsbSerialTransport::setNotifierEnabled(bool enabled) {
  if (!readNotifier_) return;
#ifdef Q_OS_WIN
  static_cast<QWinEventNotifier*>(readNotifier_.get())->setEnabled(enabled);
#else
  static_cast<QSocketNotifier*>(readNotifier_.get())->setEnabled(enabled);
#endif
}

void UsbSerialTransport::unwatchPort() {
  pollTimer_.stop();
  notifierRest_.stop();
  if (!readNotifier_) return;
  // Possibly inside the notifier's own signal (a read that found the port gone): let it finish.
  setNotifierEnabled(false);
  // release hands ownership to deleteLater, so the notifier is destroyed after its current signal
  // returns rather than inside it.
  readNotifier_.release()->deleteLater();
}

void UsbSerialTransport::onReadable() {
  // The QPointer becomes null if a listener deleted this object during readWaiting, so no member
  // is touched afterwards.
  const QPointer<UsbSerialTransport> alive(this);
  const bool read = readWaiting();
  // A listener of the bytes or of the lost link may have ended the session and this with it.
  if (!alive) return;
  // A successful read, or a lost link that removed the notifier, resets the count.
  if (read || !readNotifier_) {
    emptyWakeUps_ = 0;
    return;
  }
  // With the limit of 64, the 64th empty wake-up in a row disables the notifier for one poll
  // interval (20 ms by default), after which notifierRest_ turns it back on.
  if (++emptyWakeUps_ < kEmptyWakeUpsBeforeRest) return;
  emptyWakeUps_ = 0;
  setNotifierEnabled(false);
  notifierRest_.start(options_.pollInterval);
}

void UsbSerialTransport::poll() {
  readWaiting();
}

bool UsbSerialTransport::readWaiting() {
  if (!port_ || !port_->isOpen()) return false;
  QByteArray chunk;
  std::optional<QString> failure;
  // A negative count means the device is gone; zero means there is nothing to read.
  const qint64 waiting = port_->bytesWaiting();
  if (waiting < 0) {
    failure = friendlySerialError(port_->lastError());
  } else if (waiting > 0) {
    bool ok = false;
    chunk = port_->readNonBlocking(waiting, ok);
    if (!ok) failure = friendlySerialError(port_->lastError());
  }
  if (failure) {
    AppLogger::instance().warning(QStringLiteral("[USB] 读取失败，判定链路已断: ") + *failure);
    markLost();
    // Returns true so that onReadable does not count a lost link as an empty wake-up.
    return true;
  }
  if (chunk.isEmpty()) return false;
  Q_EMIT incoming(chunk);
  return true;
}

void UsbSerialTransport::send(const QByteArray& bytes) {
  if (!port_ || !port_->isOpen()) throw TransportError(QStringLiteral("串口未打开"));
  const QByteArray copy = bytes;
  try {
    qint64 offset = 0;
    while (offset < copy.size()) {
      const qint64 written =
          port_->blockingWrite(copy.constData() + offset, copy.size() - offset, options_.writeTimeout);
      // -1 is a failure with a table code; 0 means nothing went out within writeTimeout, which is
      // also treated as a lost device.
      if (written < 0)
        throw TransportError(QStringLiteral("写入失败：") + friendlySerialError(port_->lastError()));
      if (written == 0) throw TransportError(QStringLiteral("写入超时（0 字节，设备可能已断开）"));
      // After a partial write the loop sends the rest, each call getting a fresh writeTimeout.
      offset += written;
    }
  } catch (const TransportError& e) {
    AppLogger::instance().warning(QStringLiteral("[USB] 写入失败，判定链路已断: ") + e.toString());
    markLost();
    throw;
  } catch (const std::exception& e) {
    const TransportError error(errorText(e));
    AppLogger::instance().warning(QStringLiteral("[USB] 写入失败，判定链路已断: ") + error.toString());
    markLost();
    throw error;
  }
}

// Ends at disconnected, not error, so a lost link reads the same as a closed one. unwatchPort runs
// first so that no wake-up reaches a closed port.
void UsbSerialTransport::markLost() {
  unwatchPort();
  closePort();
  setState(TransportState::disconnected);
}

QCoro::Task<void> UsbSerialTransport::disconnect() {
  // Nothing is awaited, so the close happens synchronously. Even from disconnected, the state
  // passes through disconnecting, and listeners see two changes.
  setState(TransportState::disconnecting);
  unwatchPort();
  closePort();
  setState(TransportState::disconnected);
  co_return;
}

void UsbSerialTransport::closePort() {
  if (!port_) return;
  if (port_->isOpen()) port_->close();
  port_.reset();
}

void UsbSerialTransport::setState(TransportState state) {
  // A repeated state is dropped, so stateChanges fires only on a real change.
  if (state == state_) return;
  state_ = state;
  Q_EMIT stateChanges(state);
}

}  // namespace orbel
