/*
 * Runs an engraver simulator inside the program, behind the transport interface. send hands bytes
 * straight to the simulator. A timer advances simulated time, emits what the simulator wrote, and
 * mirrors new burns into an optional BurnTrace. Every state change goes through setState, which
 * also empties the trace when the link ends.
 */
#include "transport/simulated_engraver_transport.h"

#include "connection/transport/transport_error.h"
#include "sim/grbl_machine.h"
#include "sim/grbl_settings.h"

namespace orbel {

namespace {

// A stalled event loop (a debugger, a suspended laptop) must not make the head jump.
constexpr sim::SimDuration kMaxStep = std::chrono::milliseconds(100);

}  // namespace

SimulatedEngraverTransport::SimulatedEngraverTransport(sim::SimConfig config, std::chrono::milliseconds tick,
                                                       TimeSource advance)
    : sim_(std::make_unique<sim::EngraverSim>(std::move(config))), advance_(std::move(advance)) {
  // The default source measures the real time since its previous call and restarts the clock,
  // capped at kMaxStep. The first tick counts from construction.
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

// Leaves no burns from this board in a trace that outlives the transport.
SimulatedEngraverTransport::~SimulatedEngraverTransport() {
  if (burns_) burns_->clear();
}

// Empties the old trace before switching and resets the fed count, so syncBurns sends the whole
// burn map from index 0.
void SimulatedEngraverTransport::feedBurns(BurnTrace* trace) {
  if (burns_) burns_->clear();
  burns_ = trace;
  burnsFed_ = 0;
  if (trace) trace->clear();
  syncBurns();
}

void SimulatedEngraverTransport::syncBurns() {
  if (!burns_) return;
  const std::vector<sim::BurnSegment>& map = sim_->burnMap();
  // The newest segment may still be growing, so it is sent again with what follows it.
  const std::size_t keep = map.size() < burnsFed_ ? 0 : (burnsFed_ > 0 ? burnsFed_ - 1 : 0);
  // With 5 fed and 7 now, keep is 4 and indexes 4 to 6 are sent. If the map shrank below what was
  // fed, everything is sent again from 0.
  if (keep == map.size()) return;
  // Power becomes a fraction of the settings' maximum spindle value, or of 1000 when that value is
  // not positive; 250 against 1000 gives 0.25.
  const double maxPower = sim_->grbl().settings().maxSpindle() > 0 ? sim_->grbl().settings().maxSpindle() : 1000;
  std::vector<BurnMark> more;
  more.reserve(map.size() - keep);
  for (std::size_t i = keep; i < map.size(); ++i) {
    const sim::BurnSegment& s = map[i];
    more.push_back({{s.from.x, s.from.y}, {s.to.x, s.to.y}, s.power / maxPower});
  }
  burns_->update(keep, std::move(more));
  burnsFed_ = map.size();
}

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
  // If these bytes made the simulator hang up, the link ends now rather than at the next tick.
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
  // Taken before emitting, because a listener may destroy this transport inside incoming; the
  // guard then turns null and no member is touched below.
  const QPointer<SimulatedEngraverTransport> alive(this);
  if (!out.isEmpty()) Q_EMIT incoming(out);
  // A listener may have ended the session and let this go.
  if (!alive) return;
  syncBurns();
  Q_EMIT advanced();
  if (sim_->hungUp()) setState(TransportState::disconnected);
}

// Repeated states are ignored, so stateChanges fires once per change and the trace is cleared once
// per disconnect.
void SimulatedEngraverTransport::setState(TransportState next) {
  if (state_ == next) return;
  state_ = next;
  if (next == TransportState::disconnected && burns_) burns_->clear();
  Q_EMIT stateChanges(next);
}

}  // namespace orbel
