#include "connection/transport/usb_serial_transport.h"

#include "connection/transport/libserialport_backend.h"
#include "connection/transport/serial_errors.h"
#include "connection/transport/transport_error.h"
#include "core/logging/app_logger.h"

namespace orbel {

UsbSerialTransport::UsbSerialTransport(QObject* parent) : UsbSerialTransport(Options{}, parent) {}

UsbSerialTransport::UsbSerialTransport(Options options, QObject* parent)
    : ITransport(parent), options_(std::move(options)), pollTimer_(this) {
  pollTimer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&pollTimer_, &QTimer::timeout, this, &UsbSerialTransport::poll);
}

UsbSerialTransport::~UsbSerialTransport() {
  closePort();
}

QStringList UsbSerialTransport::availablePorts() {
  try {
    return LibSerialPortBackend::listPorts();
  } catch (...) {
    return {};
  }
}

QCoro::Task<void> UsbSerialTransport::connect(QString portName) {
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
    const std::optional<int> code = port->lastError();
    port.reset();
    setState(TransportState::error);
    throw TransportError(QStringLiteral("无法打开 ") + portName + QStringLiteral("：") +
                         friendlySerialError(code));
  }
  if (!port->configure()) {
    const std::optional<int> code = port->lastError();
    port->close();
    port.reset();
    setState(TransportState::error);
    throw TransportError(QStringLiteral("无法配置 ") + portName + QStringLiteral("：") +
                         friendlySerialError(code));
  }
  port_ = std::move(port);
  pollTimer_.start(options_.pollInterval);
  setState(TransportState::connected);
}

void UsbSerialTransport::poll() {
  if (!port_ || !port_->isOpen()) return;
  QByteArray chunk;
  std::optional<QString> failure;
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
    return;
  }
  if (!chunk.isEmpty()) Q_EMIT incoming(chunk);
}

void UsbSerialTransport::send(const QByteArray& bytes) {
  if (!port_ || !port_->isOpen()) throw TransportError(QStringLiteral("串口未打开"));
  const QByteArray copy = bytes;
  try {
    qint64 offset = 0;
    while (offset < copy.size()) {
      const qint64 written =
          port_->blockingWrite(copy.constData() + offset, copy.size() - offset, options_.writeTimeout);
      if (written < 0)
        throw TransportError(QStringLiteral("写入失败：") + friendlySerialError(port_->lastError()));
      if (written == 0) throw TransportError(QStringLiteral("写入超时（0 字节，设备可能已断开）"));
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

void UsbSerialTransport::markLost() {
  pollTimer_.stop();
  closePort();
  setState(TransportState::disconnected);
}

QCoro::Task<void> UsbSerialTransport::disconnect() {
  setState(TransportState::disconnecting);
  pollTimer_.stop();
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
  if (state == state_) return;
  state_ = state;
  Q_EMIT stateChanges(state);
}

}  // namespace orbel
