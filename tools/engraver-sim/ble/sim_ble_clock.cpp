/*
 * Simulated time for a BLE test link: callbacks scheduled through after() wait in an ordered map,
 * and the attached engravers advance in step with them. runUntil drives everything by repeatedly
 * settling the Qt event loop, jumping to the earliest pending callback or engraver event, and
 * running it. The map is shared with the returned handles so that cancelling works through a weak
 * pointer. Time only moves inside moveTo, so nothing happens between runs.
 */
#include "ble/sim_ble_clock.h"

#include <QCoreApplication>

namespace orbel::sim {

using std::chrono::milliseconds;

ListenerHandle SimBleClock::after(milliseconds delay, std::function<void()> callback) {
  // The key pairs the due time with a rising id, so callbacks due at the same instant run in the
  // order they were scheduled; a negative delay is clamped, so with now_ at 100 ms a delay of -5
  // ms is due at 100 ms.
  const Key key{now_ + std::max(delay, milliseconds(0)), nextId_++};
  due_->emplace(key, std::move(callback));
  // The handle holds only a weak pointer, so cancelling after the clock is destroyed does nothing
  // instead of touching the freed map.
  std::weak_ptr<std::map<Key, std::function<void()>>> weak = due_;
  return ListenerHandle([weak, key] {
    if (auto due = weak.lock()) due->erase(key);
  });
}

void SimBleClock::settle() {
  // Resumptions are posted to the event loop and may post more; a few passes take them all.
  for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

std::optional<milliseconds> SimBleClock::nextEvent() const {
  std::optional<milliseconds> next;
  if (!due_->empty()) next = due_->begin()->first.first;
  for (const EngraverSim* engraver : engravers_) {
    if (const auto in = engraver->nextEventIn()) {
      // An engraver event is rounded up to whole milliseconds and at least 1 ms ahead, so 0.3 ms
      // becomes now_ + 1 ms and time always moves forward.
      const milliseconds at = now_ + std::max(milliseconds(1), std::chrono::ceil<milliseconds>(*in));
      if (!next || at < *next) next = at;
    }
  }
  return next;
}

void SimBleClock::moveTo(milliseconds time) {
  // Callbacks due now or earlier run first, each at its own time.
  while (!due_->empty() && due_->begin()->first.first <= time) {
    auto node = due_->extract(due_->begin());
    // A callback whose time has already passed runs at now_, so time never goes backwards.
    const milliseconds at = std::max(node.key().first, now_);
    for (EngraverSim* engraver : engravers_) engraver->advance(at - now_);
    now_ = at;
    node.mapped()();
    settle();
  }
  if (time > now_) {
    for (EngraverSim* engraver : engravers_) engraver->advance(time - now_);
    now_ = time;
  }
}

bool SimBleClock::runUntil(const std::function<bool()>& done, milliseconds limit) {
  const milliseconds end = now_ + limit;
  settle();
  while (!done()) {
    // Everything due at this instant first.
    if (!due_->empty() && due_->begin()->first.first <= now_) {
      moveTo(now_);
      continue;
    }
    // With nothing scheduled, time creeps forward 1 ms at a time so that `done` is still polled
    // until the limit.
    milliseconds next = nextEvent().value_or(now_ + milliseconds(1));
    if (next > end) {
      moveTo(end);
      settle();
      return done();
    }
    moveTo(next);
    settle();
  }
  return true;
}

void SimBleClock::runFor(milliseconds duration) {
  const milliseconds end = now_ + duration;
  runUntil([this, end] { return now_ >= end; }, duration);
}

}  // namespace orbel::sim
