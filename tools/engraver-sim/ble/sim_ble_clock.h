#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "connection/device/device_timer.h"
#include "sim/engraver_sim.h"

namespace orbel::sim {

// Simulated time for a Bluetooth LE link: the host side's timer (transport, session) and the
// engravers behind simulated peripherals move together, only when runUntil lets them. Seconds of
// radio traffic run in milliseconds and repeat exactly.
class SimBleClock : public DeviceTimer {
 public:
  ListenerHandle after(std::chrono::milliseconds delay, std::function<void()> callback) override;
  std::chrono::milliseconds now() const override { return now_; }

  // An engraver whose own clock follows this one.
  void attach(EngraverSim& engraver) { engravers_.push_back(&engraver); }

  // Runs the event loop and moves time to each next event until `done` holds or `limit` of
  // simulated time has passed; gives `done()`.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Lets `duration` of simulated time pass, handling everything due meanwhile.
  void runFor(std::chrono::milliseconds duration);

 private:
  using Key = std::pair<std::chrono::milliseconds, std::uint64_t>;
  void settle();
  std::optional<std::chrono::milliseconds> nextEvent() const;
  void moveTo(std::chrono::milliseconds time);

  std::chrono::milliseconds now_{0};
  std::uint64_t nextId_ = 0;
  std::shared_ptr<std::map<Key, std::function<void()>>> due_ =
      std::make_shared<std::map<Key, std::function<void()>>>();
  std::vector<EngraverSim*> engravers_;
};

}  // namespace orbel::sim
