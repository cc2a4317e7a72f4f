#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/async/one_shot_timer.h"

namespace orbel::test {

// One-shot timers that only fire when the test says so; every timer made is kept for a look.
class ManualTimers {
 public:
  struct Slot {
    std::chrono::milliseconds delay{0};
    std::function<void()> callback;
    bool active = false;
  };

  std::function<std::unique_ptr<OneShotTimer>()> factory() {
    return [this] {
      auto slot = std::make_shared<Slot>();
      slots_.push_back(slot);
      return std::make_unique<Timer>(slot);
    };
  }

  // The last timer made, while it is running; null otherwise.
  std::shared_ptr<Slot> running() const {
    if (slots_.empty() || !slots_.back()->active) return nullptr;
    return slots_.back();
  }

  // Fires the newest running timer of that delay; false when none runs.
  bool fireDelayed(std::chrono::milliseconds delay) {
    for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
      if (!(*it)->active || (*it)->delay != delay) continue;
      (*it)->active = false;
      auto callback = (*it)->callback;
      callback();
      return true;
    }
    return false;
  }

  // Fires the last timer made; false when it is not running.
  bool fire() {
    const auto slot = running();
    if (!slot) return false;
    slot->active = false;
    auto callback = slot->callback;
    callback();
    return true;
  }

 private:
  class Timer : public OneShotTimer {
   public:
    explicit Timer(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    ~Timer() override { slot_->active = false; }
    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override {
      slot_->delay = delay;
      slot_->callback = std::move(onTimeout);
      slot_->active = true;
    }
    void stop() override { slot_->active = false; }
    bool isActive() const override { return slot_->active; }

   private:
    std::shared_ptr<Slot> slot_;
  };

  std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace orbel::test
