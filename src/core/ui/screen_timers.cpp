/*
 * Hands out screen timers from a replaceable factory kept in a function-local static. With no
 * factory set, each call makes a coarse Qt one-shot timer.
 */
#include "core/ui/screen_timers.h"

namespace orbel {

namespace {

std::function<std::unique_ptr<OneShotTimer>()>& factory() {
  static std::function<std::unique_ptr<OneShotTimer>()> current;
  return current;
}

}  // namespace

std::unique_ptr<OneShotTimer> makeScreenTimer() {
  if (factory()) return factory()();
  return std::make_unique<QtOneShotTimer>(Qt::CoarseTimer);
}

void setScreenTimerFactory(std::function<std::unique_ptr<OneShotTimer>()> next) {
  factory() = std::move(next);
}

}  // namespace orbel
