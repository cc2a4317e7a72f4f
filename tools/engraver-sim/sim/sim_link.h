#pragma once

#include "sim/sim_config.h"

#include <QByteArray>
#include <QByteArrayView>
#include <deque>
#include <optional>
#include <random>

namespace orbel::sim {

// The wire between host and engraver: paces both directions at the configured baud rate (ten bits
// a byte), delays and garbles what the engraver sends, and hangs up after so many bytes when told to.
class SimLink {
 public:
  explicit SimLink(const SimConfig& config);

  void hostWrite(QByteArrayView bytes, SimTime now);
  // The bytes from the host that have reached the engraver by `now`.
  QByteArray arrived(SimTime now);

  void engraverWrite(QByteArrayView bytes, SimTime now);
  // The bytes from the engraver that have reached the host by `now`.
  QByteArray delivered(SimTime now);

  std::optional<SimTime> nextEvent() const;
  bool hungUp() const { return hungUp_; }
  void hangUp();

 private:
  SimDuration byteTime() const;

  const SimConfig& config_;
  std::mt19937_64 random_;
  std::deque<std::pair<SimTime, char>> toEngraver_;
  std::deque<std::pair<SimTime, char>> toHost_;
  SimTime lastIn_{0};
  SimTime lastOut_{0};
  std::int64_t received_ = 0;
  bool hungUp_ = false;
};

}  // namespace orbel::sim
