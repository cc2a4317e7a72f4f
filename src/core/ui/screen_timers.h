#pragma once

#include <functional>
#include <memory>

#include "core/async/one_shot_timer.h"

namespace orbel {

// The timers of the screens (a notice that closes after two seconds, a button held down for
// two seconds) come from one factory, so tests replace it and fire them by hand.
std::unique_ptr<OneShotTimer> makeScreenTimer();

// Replaces the factory; an empty function restores real timers.
void setScreenTimerFactory(std::function<std::unique_ptr<OneShotTimer>()> factory);

}  // namespace orbel
