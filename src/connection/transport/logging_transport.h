#pragma once

#include <QByteArrayView>
#include <memory>

#include "connection/transport/i_transport.h"

namespace orbel {

// Wraps a transport and writes every chunk sent and received to the debug log as
// "[usb] TX \"...\"" and "[usb] RX \"...\"". The device session only ever talks to one of these.
class LoggingTransport : public ITransport {
  Q_OBJECT

 public:
  explicit LoggingTransport(std::shared_ptr<ITransport> inner, QObject* parent = nullptr);
  ~LoggingTransport() override;

  ITransport& inner() const { return *inner_; }

  TransportKind kind() const override { return inner_->kind(); }
  TransportState state() const override { return inner_->state(); }
  void send(const QByteArray& bytes) override;
  QCoro::Task<void> disconnect() override;
  qint64 pendingBytes() const override { return inner_->pendingBytes(); }
  std::chrono::milliseconds pacingHint() const override { return inner_->pacingHint(); }

  // Line feed as \n, carriage return as \r, 0x20-0x7E as themselves, others as \xNN.
  static QString escapeBytes(QByteArrayView bytes);

 private:
  std::shared_ptr<ITransport> inner_;
};

}  // namespace orbel
