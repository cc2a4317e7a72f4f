/*
 * Backs the one-shot timer interface with a single-shot QTimer. start replaces the stored callback
 * and restarts the timer, so only the latest callback runs.
 */
#include "core/async/one_shot_timer.h"

namespace orbel {

QtOneShotTimer::QtOneShotTimer(Qt::TimerType type) {
  timer_.setSingleShot(true);
  timer_.setTimerType(type);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
    // The callback is copied before the call, so it survives a start from inside it that replaces
    // onTimeout_.
    if (auto callback = onTimeout_) callback();
  });
}

void QtOneShotTimer::start(std::chrono::milliseconds delay, std::function<void()> onTimeout) {
  onTimeout_ = std::move(onTimeout);
  timer_.start(delay);
}

}  // namespace orbel
