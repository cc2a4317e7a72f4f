#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

namespace orbel {

// The one-shot timer of the document's delayed text re-bake; tests fire it by hand.
class RebakeTimer {
 public:
  virtual ~RebakeTimer() = default;
  // Starts (or restarts) the timer; the callback runs once when it expires.
  virtual void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
};

// A QTimer on the event loop.
class QtRebakeTimer : public RebakeTimer {
 public:
  QtRebakeTimer();
  void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override;
  void stop() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> onTimeout_;
};

}  // namespace orbel
