/*
 * Models the serial wire between host and engraver as two queues of time-stamped bytes. Host
 * writes come out through arrived() and engraver writes through delivered(), each once the
 * caller's `now` reaches the time the byte finishes crossing. nextEvent() gives the earliest such
 * time. Hanging up empties both queues and makes later writes do nothing.
 */
#include "sim/sim_link.h"

#include <algorithm>

namespace orbel::sim {

SimLink::SimLink(const SimConfig& config) : config_(config), random_(config.faults.seed) {}

SimDuration SimLink::byteTime() const {
  if (config_.baud <= 0) return SimDuration(0);
  // Ten bits a byte, in microseconds. At 115200 baud this is 10,000,000 / 115200 = 86. The floor
  // of 1 keeps rates above 10,000,000 from pacing at zero.
  return SimDuration(std::max<long long>(1, 10'000'000LL / config_.baud));
}

void SimLink::hostWrite(QByteArrayView bytes, SimTime now) {
  if (hungUp_) return;
  for (const char c : bytes) {
    // A byte cannot start before the one before it has finished, so back-to-back writes line up
    // behind each other.
    lastIn_ = std::max(lastIn_, now) + byteTime();
    toEngraver_.emplace_back(lastIn_, c);
  }
}

QByteArray SimLink::arrived(SimTime now) {
  QByteArray bytes;
  while (!hungUp_ && !toEngraver_.empty() && toEngraver_.front().first <= now) {
    bytes.append(toEngraver_.front().second);
    toEngraver_.pop_front();
    ++received_;
    if (config_.faults.hangUpAfterBytes > 0 && received_ >= config_.faults.hangUpAfterBytes) hangUp();
  }
  return bytes;
}

void SimLink::engraverWrite(QByteArrayView bytes, SimTime now) {
  if (hungUp_) return;
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::uniform_int_distribution<int> flip(1, 255);
  for (const char c : bytes) {
    char out = c;
    if (config_.faults.garbleProbability > 0 && chance(random_) < config_.faults.garbleProbability) {
      out = static_cast<char>(static_cast<std::uint8_t>(c) ^ flip(random_));
    }
    // The reply delay is applied first and the pacing after it, so a delayed burst still leaves
    // one byte time apart.
    lastOut_ = std::max(lastOut_, now + config_.faults.replyDelay) + byteTime();
    toHost_.emplace_back(lastOut_, out);
  }
}

QByteArray SimLink::delivered(SimTime now) {
  QByteArray bytes;
  while (!toHost_.empty() && toHost_.front().first <= now) {
    bytes.append(toHost_.front().second);
    toHost_.pop_front();
  }
  return bytes;
}

std::optional<SimTime> SimLink::nextEvent() const {
  std::optional<SimTime> next;
  if (!hungUp_ && !toEngraver_.empty()) next = toEngraver_.front().first;
  if (!toHost_.empty()) next = next ? std::min(*next, toHost_.front().first) : toHost_.front().first;
  return next;
}

void SimLink::hangUp() {
  hungUp_ = true;
  toEngraver_.clear();
  toHost_.clear();
}

}  // namespace orbel::sim
