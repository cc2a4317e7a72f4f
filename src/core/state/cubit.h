#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace orbel {

// Unregisters its listener when destroyed. Safe to outlive the holder, and to destroy from
// inside a notification.
class ListenerHandle {
 public:
  ListenerHandle() = default;
  ListenerHandle(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ListenerHandle(ListenerHandle&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  ListenerHandle& operator=(ListenerHandle&& other) noexcept {
    if (this != &other) {
      reset();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  ListenerHandle(const ListenerHandle&) = delete;
  ListenerHandle& operator=(const ListenerHandle&) = delete;
  ~ListenerHandle() { reset(); }

  void reset() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }
  bool active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

// The state holder shape all long-lived holders share: one immutable state value, replaced
// whole by emit(), which drops a value equal to the current one; listeners are told of every
// accepted change, in registration order.
template <typename State>
class Cubit {
 public:
  using Listener = std::function<void(const State&)>;

  explicit Cubit(State initial) : state_(std::move(initial)) {}
  virtual ~Cubit() { registry_->alive = false; }
  Cubit(const Cubit&) = delete;
  Cubit& operator=(const Cubit&) = delete;

  const State& state() const { return state_; }

  [[nodiscard]] ListenerHandle listen(Listener listener) {
    const std::uint64_t id = registry_->nextId++;
    registry_->listeners.emplace(id, std::move(listener));
    std::weak_ptr<Registry> weak = registry_;
    return ListenerHandle([weak, id] {
      if (auto registry = weak.lock()) registry->listeners.erase(id);
    });
  }

  std::size_t listenerCount() const { return registry_->listeners.size(); }

 protected:
  // Returns whether the value was accepted (it differed from the current one).
  bool emit(State next) {
    if (next == state_) return false;
    state_ = std::move(next);
    const std::uint64_t generation = ++registry_->generation;
    std::vector<std::uint64_t> ids;
    ids.reserve(registry_->listeners.size());
    for (const auto& entry : registry_->listeners) ids.push_back(entry.first);
    // Hold the registry: a listener may destroy the holder, which ends the notification.
    std::shared_ptr<Registry> registry = registry_;
    for (std::uint64_t id : ids) {
      if (!registry->alive) break;
      // A listener that emitted again has already told everyone the newer value.
      if (registry->generation != generation) break;
      auto it = registry->listeners.find(id);
      if (it == registry->listeners.end()) continue;  // removed by an earlier listener
      Listener listener = it->second;                 // copy: the listener may unregister itself
      listener(state_);
    }
    return true;
  }

 private:
  struct Registry {
    std::map<std::uint64_t, Listener> listeners;
    std::uint64_t nextId = 0;
    std::uint64_t generation = 0;
    bool alive = true;
  };

  State state_;
  std::shared_ptr<Registry> registry_ = std::make_shared<Registry>();
};

}  // namespace orbel
