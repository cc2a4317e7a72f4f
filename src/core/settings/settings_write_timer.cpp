#include "core/settings/settings_write_timer.h"

namespace orbel {

QtSettingsWriteTimer::QtSettingsWriteTimer() {
  timer_.setSingleShot(true);
  // A five-minute delay need not be precise; a coarse timer saves wake-ups.
  timer_.setTimerType(Qt::CoarseTimer);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
    if (auto callback = onTimeout_) callback();
  });
}

void QtSettingsWriteTimer::start(std::chrono::milliseconds delay, std::function<void()> onTimeout) {
  onTimeout_ = std::move(onTimeout);
  timer_.start(delay);
}

}  // namespace orbel
