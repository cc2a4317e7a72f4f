#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

namespace orbel {

// The one-shot timer of the settings store's delayed write; tests fire it by hand.
class SettingsWriteTimer {
 public:
  virtual ~SettingsWriteTimer() = default;
  // Starts (or restarts) the timer; the callback runs once when it expires.
  virtual void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
};

// A QTimer on the event loop.
class QtSettingsWriteTimer : public SettingsWriteTimer {
 public:
  QtSettingsWriteTimer();
  void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override;
  void stop() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> onTimeout_;
};

}  // namespace orbel
