#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>

#include "connection/transport/transport_kind.h"
#include "connection/transport/transport_state.h"

namespace orbel {

// The byte link to one device. It moves chunks and reports link state; it knows nothing of
// GRBL or frames. Lives on the event-loop thread.
//
// `disconnect` hides QObject::disconnect in implementations: call that one qualified.
class ITransport : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~ITransport() override = default;

  virtual TransportKind kind() const = 0;
  virtual TransportState state() const = 0;

  // Hands bytes to the device; throws TransportError.
  virtual void send(const QByteArray& bytes) = 0;
  // Closes the link; safe when already closed; never fails.
  virtual QCoro::Task<void> disconnect() = 0;
  // Bytes accepted by send but not yet written to the device.
  virtual qint64 pendingBytes() const = 0;
  // How long a bulk sender should let pass between sends.
  virtual std::chrono::milliseconds pacingHint() const = 0;

 Q_SIGNALS:
  // Every chunk read from the device, in order; chunk boundaries carry no meaning.
  void incoming(const QByteArray& chunk);
  // Each change of state, only when it actually changes.
  void stateChanges(orbel::TransportState state);
};

}  // namespace orbel
