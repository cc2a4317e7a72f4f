#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

namespace orbel {

// A restartable one-shot timer behind an interface, so holders with delayed work (the settings
// write, the text re-bake) can be driven by hand in tests.
class OneShotTimer {
 public:
  virtual ~OneShotTimer() = default;
  // Starts (or restarts) the timer; the callback runs once when it expires.
  virtual void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
};

// A QTimer on the event loop.
class QtOneShotTimer : public OneShotTimer {
 public:
  explicit QtOneShotTimer(Qt::TimerType type = Qt::PreciseTimer);
  void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override;
  void stop() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> onTimeout_;
};

}  // namespace orbel
