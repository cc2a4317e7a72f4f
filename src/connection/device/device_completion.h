#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace orbel {

// A value that arrives once, from a frame handler or a timer, and one coroutine that waits for
// it. The waiter is resumed through the event loop, never inside the call that completed it
// (which may be the demultiplexer's feed). Copies share one state; the first completion wins.
template <typename T>
class DeviceCompletion {
 public:
  DeviceCompletion() : state_(std::make_shared<State>()) {}

  bool isDone() const { return state_->value.has_value() || state_->error; }
  bool sameAs(const DeviceCompletion& other) const { return state_ == other.state_; }

  bool complete(T value) const {
    if (isDone()) return false;
    state_->value = std::move(value);
    wake();
    return true;
  }

  bool fail(std::exception_ptr error) const {
    if (isDone()) return false;
    state_->error = std::move(error);
    wake();
    return true;
  }

  auto operator co_await() const noexcept {
    struct Awaiter {
      std::shared_ptr<typename DeviceCompletion::State> state;
      bool await_ready() const noexcept { return state->value.has_value() || state->error; }
      void await_suspend(std::coroutine_handle<> handle) const { state->waiter = handle; }
      T await_resume() const {
        if (state->error) std::rethrow_exception(state->error);
        return std::move(*state->value);
      }
    };
    return Awaiter{state_};
  }

 private:
  struct State {
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
  };

  void wake() const {
    auto handle = std::exchange(state_->waiter, nullptr);
    if (!handle) return;
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(
          app, [handle] { handle.resume(); }, Qt::QueuedConnection);
    } else {
      handle.resume();
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace orbel
