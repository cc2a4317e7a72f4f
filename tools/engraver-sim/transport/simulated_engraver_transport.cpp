#include "transport/simulated_engraver_transport.h"

#include "connection/transport/transport_error.h"

namespace orbel {

namespace {

// A stalled event loop (a debugger, a suspended laptop) must not make the head jump.
constexpr sim::SimDuration kMaxStep = std::chrono::milliseconds(100);

}  // namespace

SimulatedEngraverTransport::SimulatedEngraverTransport(sim::SimConfig config, std::chrono::milliseconds tick,
                                                       TimeSource advance)
    : sim_(std::make_unique<sim::EngraverSim>(std::move(config))), advance_(std::move(advance)) {
  if (!advance_) {
    clock_.start();
    advance_ = [this] {
      const auto elapsed = std::chrono::nanoseconds(clock_.nsecsElapsed());
      clock_.restart();
      return std::min<sim::SimDuration>(std::chrono::duration_cast<sim::SimDuration>(elapsed), kMaxStep);
    };
  }
  connect(&tick_, &QTimer::timeout, this, &SimulatedEngraverTransport::onTick);
  tick_.start(tick);
}

SimulatedEngraverTransport::~SimulatedEngraverTransport() = default;

sim::SimConfig SimulatedEngraverTransport::configFor(const SimulatedEngraverChoice& choice) {
  sim::SimConfig config;
  config.modelCode = choice.modelCode;
  config.travelX = choice.travelX;
  config.travelY = choice.travelY;
  config.serial = QStringLiteral("SIMULATED");
  return config;
}

void SimulatedEngraverTransport::send(const QByteArray& bytes) {
  if (state_ != TransportState::connected) throw TransportError(QStringLiteral("模拟雕刻机已断开"));
  sim_->write(bytes);
  if (sim_->hungUp()) setState(TransportState::disconnected);
}

QCoro::Task<void> SimulatedEngraverTransport::disconnect() {
  tick_.stop();
  setState(TransportState::disconnected);
  co_return;
}

void SimulatedEngraverTransport::onTick() {
  if (state_ != TransportState::connected) return;
  sim_->advance(advance_());
  const QByteArray out = sim_->takeOutput();
  if (!out.isEmpty()) Q_EMIT incoming(out);
  Q_EMIT advanced();
  if (sim_->hungUp()) setState(TransportState::disconnected);
}

void SimulatedEngraverTransport::setState(TransportState next) {
  if (state_ == next) return;
  state_ = next;
  Q_EMIT stateChanges(next);
}

}  // namespace orbel
