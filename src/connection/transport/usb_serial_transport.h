#pragma once

#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>

#include "connection/transport/i_transport.h"
#include "connection/transport/serial_baud_rate.h"
#include "connection/transport/serial_port_backend.h"

namespace orbel {

// A serial port (a USB virtual COM port, or a pseudo-terminal), 8N1 without flow control at the
// rate the caller chooses (57600 for Ruva boards). Reads as soon as the port signals arrived bytes (its
// descriptor on POSIX, its read event on Windows), so an "ok" that frees room in the controller's buffer is
// seen at once; only a port with no such signal is polled, every 20 ms. Sends block until written (2 s per
// write call). The first failed read or write marks the link lost: state disconnected, port
// closed. Made fresh for every connection attempt.
class UsbSerialTransport : public ITransport {
  Q_OBJECT

 public:
  struct Options {
    // The read poll of a port that cannot signal arrivals (and the backstop beside a Windows
    // read event).
    std::chrono::milliseconds pollInterval{20};
    std::chrono::milliseconds writeTimeout{2000};
    SerialPortFactory portFactory = createSerialPortBackend;
  };

  explicit UsbSerialTransport(QObject* parent = nullptr);
  explicit UsbSerialTransport(Options options, QObject* parent = nullptr);
  ~UsbSerialTransport() override;

  // The serial ports the system lists, each once; empty when listing fails.
  static QStringList availablePorts();

  // Opens and configures the port at the given rate; throws TransportError ("无法打开 ..." /
  // "无法配置 ...") with state error. A used object is closed first.
  QCoro::Task<void> connect(QString portName, int baudRate = SerialBaudRate::kRuva);

  TransportKind kind() const override { return TransportKind::usb; }
  TransportState state() const override { return state_; }
  void send(const QByteArray& bytes) override;
  QCoro::Task<void> disconnect() override;
  qint64 pendingBytes() const override { return 0; }
  std::chrono::milliseconds pacingHint() const override { return std::chrono::milliseconds(0); }

  // Whether reads follow the port's arrival signal rather than the poll timer alone.
  bool readsOnArrival() const { return readNotifier_ != nullptr; }

 private:
  void setState(TransportState state);
  void setNotifierEnabled(bool enabled);
  void poll();
  // Reads what is waiting; true when it read bytes or found the port failed.
  bool readWaiting();
  // A wake-up of the arrival signal.
  void onReadable();
  void watchPort();
  void unwatchPort();
  void markLost();
  void closePort();

  Options options_;
  std::unique_ptr<SerialPortBackend> port_;
  QTimer pollTimer_;
  // A QSocketNotifier on POSIX, a QWinEventNotifier on Windows.
  std::unique_ptr<QObject> readNotifier_;
  QTimer notifierRest_;
  int emptyWakeUps_ = 0;
  TransportState state_ = TransportState::disconnected;
};

}  // namespace orbel
