#pragma once

#include <QTimer>
#include <memory>

#include "connection/transport/i_transport.h"
#include "connection/transport/transport_error.h"
#include "sim/engraver_sim.h"

namespace orbel::test {

// A byte link to an in-process engraver simulator. Every millisecond of real time the simulator
// runs `simPerTick` of simulated time and what it sent reaches the host, never inside send(), as
// with a real port's read poll.
class SimTransport : public ITransport {
  Q_OBJECT

 public:
  explicit SimTransport(sim::SimConfig config = {},
                        sim::SimDuration simPerTick = std::chrono::milliseconds(10))
      : sim_(std::make_unique<sim::EngraverSim>(std::move(config))), simPerTick_(simPerTick) {
    connect(&tick_, &QTimer::timeout, this, &SimTransport::onTick);
    tick_.start(1);
  }

  sim::EngraverSim& sim() { return *sim_; }
  // Everything the host sent so far.
  const QByteArray& hostSent() const { return hostSent_; }
  // Everything the simulator sent to the host so far.
  const QByteArray& hostReceived() const { return hostReceived_; }
  // Later sends throw, as a port that has gone away does.
  void breakLink() { broken_ = true; }
  // Stops simulated time (and the flow of replies) until resumed.
  void freeze(bool frozen) { frozen_ = frozen; }

  TransportKind kind() const override { return TransportKind::usb; }
  TransportState state() const override {
    return broken_ ? TransportState::disconnected : TransportState::connected;
  }
  void send(const QByteArray& bytes) override {
    if (broken_) throw TransportError(QStringLiteral("port closed"));
    hostSent_ += bytes;
    sim_->write(bytes);
  }
  QCoro::Task<void> disconnect() override {
    broken_ = true;
    co_return;
  }
  qint64 pendingBytes() const override { return 0; }
  std::chrono::milliseconds pacingHint() const override { return std::chrono::milliseconds(0); }

 private:
  void onTick() {
    if (frozen_ || broken_) return;
    sim_->advance(simPerTick_);
    const QByteArray out = sim_->takeOutput();
    if (out.isEmpty()) return;
    hostReceived_ += out;
    Q_EMIT incoming(out);
  }

  std::unique_ptr<sim::EngraverSim> sim_;
  sim::SimDuration simPerTick_;
  QTimer tick_;
  bool broken_ = false;
  bool frozen_ = false;
  QByteArray hostReceived_;
  QByteArray hostSent_;
};

}  // namespace orbel::test
