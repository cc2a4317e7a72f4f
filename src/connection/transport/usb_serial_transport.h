#pragma once

#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>

#include "connection/transport/i_transport.h"
#include "connection/transport/serial_port_backend.h"

namespace orbel {

// A serial port (a USB virtual COM port, or a pseudo-terminal) at 57600 8N1 without flow
// control. Reads by polling every 20 ms; sends block until written (2 s per write call). The
// first failed read or write marks the link lost: state disconnected, port closed. Made fresh
// for every connection attempt.
class UsbSerialTransport : public ITransport {
  Q_OBJECT

 public:
  struct Options {
    std::chrono::milliseconds pollInterval{20};
    std::chrono::milliseconds writeTimeout{2000};
    SerialPortFactory portFactory = createSerialPortBackend;
  };

  explicit UsbSerialTransport(QObject* parent = nullptr);
  explicit UsbSerialTransport(Options options, QObject* parent = nullptr);
  ~UsbSerialTransport() override;

  // The serial ports the system lists, each once; empty when listing fails.
  static QStringList availablePorts();

  // Opens and configures the port; throws TransportError ("无法打开 ..." / "无法配置 ...") with
  // state error. A used object is closed first.
  QCoro::Task<void> connect(QString portName);

  TransportKind kind() const override { return TransportKind::usb; }
  TransportState state() const override { return state_; }
  void send(const QByteArray& bytes) override;
  QCoro::Task<void> disconnect() override;
  qint64 pendingBytes() const override { return 0; }
  std::chrono::milliseconds pacingHint() const override { return std::chrono::milliseconds(0); }

 private:
  void setState(TransportState state);
  void poll();
  void markLost();
  void closePort();

  Options options_;
  std::unique_ptr<SerialPortBackend> port_;
  QTimer pollTimer_;
  TransportState state_ = TransportState::disconnected;
};

}  // namespace orbel
