/*
 * A single-shot QTimer that runs the callback handed to the most recent start.
 */
#include "design/model/rebake_timer.h"

namespace orbel {

QtRebakeTimer::QtRebakeTimer() {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
    // Copying the callback keeps it alive even if it calls start and so replaces onTimeout_.
    if (auto callback = onTimeout_) callback();
  });
}

void QtRebakeTimer::start(std::chrono::milliseconds delay, std::function<void()> onTimeout) {
  onTimeout_ = std::move(onTimeout);
  timer_.start(delay);
}

}  // namespace orbel
