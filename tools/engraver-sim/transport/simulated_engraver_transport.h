#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "connection/transport/i_transport.h"
#include "design/canvas/burn_trace.h"
#include "features/device/simulated_engraver_choice.h"
#include "sim/engraver_sim.h"

namespace orbel {

// The engraver simulator behind the transport interface, inside the program: bytes sent reach the
// simulator at once, and a timer lets simulated time follow the clock and hands on what the
// simulator answered, as a port's read poll would. Lets a user try the program without a machine
// and the screens be tested end to end without a pseudo-terminal.
class SimulatedEngraverTransport : public ITransport {
  Q_OBJECT

 public:
  // How far simulated time moves each tick; by default the real time since the last tick.
  using TimeSource = std::function<sim::SimDuration()>;

  explicit SimulatedEngraverTransport(sim::SimConfig config,
                                      std::chrono::milliseconds tick = std::chrono::milliseconds(5),
                                      TimeSource advance = {});
  ~SimulatedEngraverTransport() override;

  // A board as the user chose it: the model and work area, homing not required, motion in real
  // time, storage for offline jobs when the model speaks the maker's protocol.
  static sim::SimConfig configFor(const SimulatedEngraverChoice& choice);

  // What the simulator saw and did: position, state, burn map, the lines it took, violations.
  const sim::EngraverSim& sim() const { return *sim_; }
  sim::EngraverSim& sim() { return *sim_; }

  // Shows what this board burns in `trace` as it runs, from empty; the trace is emptied again
  // when the link ends.
  void feedBurns(BurnTrace* trace);

  TransportKind kind() const override { return TransportKind::simulated; }
  TransportState state() const override { return state_; }
  void send(const QByteArray& bytes) override;
  QCoro::Task<void> disconnect() override;
  qint64 pendingBytes() const override { return 0; }
  std::chrono::milliseconds pacingHint() const override { return std::chrono::milliseconds(0); }

 Q_SIGNALS:
  // After each tick in which the simulator ran, for views that draw what it burnt.
  void advanced();

 private:
  void onTick();
  void setState(TransportState next);
  void syncBurns();

  std::unique_ptr<sim::EngraverSim> sim_;
  TimeSource advance_;
  QElapsedTimer clock_;
  QTimer tick_;
  TransportState state_ = TransportState::connected;
  QPointer<BurnTrace> burns_;
  std::size_t burnsFed_ = 0;
};

}  // namespace orbel
