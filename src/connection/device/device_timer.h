#pragma once

#include <QObject>
#include <chrono>
#include <functional>

#include "core/state/cubit.h"

namespace orbel {

// One-shot callbacks and a monotonic clock for the device session's waits and time-outs. The
// session takes it from its owner, so tests can run five identify time-outs on a manual clock.
class DeviceTimer {
 public:
  virtual ~DeviceTimer() = default;
  // Calls `callback` once, from the event loop, after `delay`; destroying the handle first
  // cancels it.
  [[nodiscard]] virtual ListenerHandle after(std::chrono::milliseconds delay,
                                             std::function<void()> callback) = 0;
  // Monotonic time since an arbitrary origin.
  virtual std::chrono::milliseconds now() const = 0;
};

// Real time on the Qt event loop.
class QtDeviceTimer : public QObject, public DeviceTimer {
 public:
  ListenerHandle after(std::chrono::milliseconds delay, std::function<void()> callback) override;
  std::chrono::milliseconds now() const override;
};

}  // namespace orbel
