#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "connection/protocol/grbl_command_result.h"

namespace orbel {

// The caller's end of one queued command. It completes once; coroutines awaiting it are resumed
// through the event loop, never inside the call that completed it. Copies share one result.
class CommandReply {
 public:
  // A reply that is already complete.
  static CommandReply completed(GrblCommandResult result);
  // A reply that the queue completes later.
  static CommandReply pending() { return CommandReply(); }
  CommandReply() : state_(std::make_shared<State>()) {}

  bool isDone() const { return state_->result.has_value(); }
  const std::optional<GrblCommandResult>& result() const { return state_->result; }

  // Completes the reply; a second completion is ignored and returns false.
  bool complete(GrblCommandResult result) const;

  // Calls back once with the result, through the event loop, unless the context is gone.
  void onDone(QObject* context, std::function<void(const GrblCommandResult&)> callback) const;

  // co_await reply: the result, however long it takes (the queue itself never times out).
  auto operator co_await() const noexcept {
    struct Awaiter {
      CommandReply reply;
      bool await_ready() const noexcept { return reply.isDone(); }
      void await_suspend(std::coroutine_handle<> handle) const {
        reply.addWaiter([handle] { handle.resume(); });
      }
      GrblCommandResult await_resume() const { return *reply.result(); }
    };
    return Awaiter{*this};
  }

  // The result, or none when it has not come within the limit. The command itself stays queued.
  QCoro::Task<std::optional<GrblCommandResult>> waitFor(std::chrono::milliseconds limit) const;

 private:
  struct State {
    std::optional<GrblCommandResult> result;
    std::vector<std::function<void()>> waiters;
  };

  explicit CommandReply(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void addWaiter(std::function<void()> waiter) const;

  std::shared_ptr<State> state_;
};

}  // namespace orbel
