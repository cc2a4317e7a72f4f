#include "connection/protocol/command_reply.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

namespace orbel {

namespace {
// Runs the callbacks from the event loop, so a caller is never resumed inside the queue's own
// line handling (and so inside the demultiplexer's feed).
void postAll(std::vector<std::function<void()>> callbacks) {
  auto run = [callbacks = std::move(callbacks)] {
    for (const auto& callback : callbacks) callback();
  };
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, std::move(run), Qt::QueuedConnection);
  } else {
    run();
  }
}
}  // namespace

CommandReply CommandReply::completed(GrblCommandResult result) {
  auto state = std::make_shared<State>();
  state->result = std::move(result);
  return CommandReply(std::move(state));
}

bool CommandReply::complete(GrblCommandResult result) const {
  if (state_->result) return false;
  state_->result = std::move(result);
  if (!state_->waiters.empty()) postAll(std::exchange(state_->waiters, {}));
  return true;
}

void CommandReply::addWaiter(std::function<void()> waiter) const {
  if (state_->result) {
    postAll({std::move(waiter)});
  } else {
    state_->waiters.push_back(std::move(waiter));
  }
}

void CommandReply::onDone(QObject* context, std::function<void(const GrblCommandResult&)> callback) const {
  QPointer<QObject> guard(context);
  auto state = state_;
  addWaiter([guard, state, callback = std::move(callback)] {
    if (guard) callback(*state->result);
  });
}

QCoro::Task<std::optional<GrblCommandResult>> CommandReply::waitFor(std::chrono::milliseconds limit) const {
  if (isDone()) co_return result();
  struct TimedAwaiter {
    CommandReply reply;
    std::chrono::milliseconds limit;
    bool await_ready() const noexcept { return reply.isDone(); }
    void await_suspend(std::coroutine_handle<> handle) const {
      // Whichever comes first resumes the coroutine; the other finds the flag set.
      auto resumed = std::make_shared<bool>(false);
      auto timer = std::make_shared<QPointer<QTimer>>();
      reply.addWaiter([handle, resumed, timer] {
        if (*resumed) return;
        *resumed = true;
        if (*timer) (*timer)->deleteLater();
        handle.resume();
      });
      auto* single = new QTimer();
      single->setSingleShot(true);
      *timer = single;
      QObject::connect(single, &QTimer::timeout, single, [handle, resumed, single] {
        single->deleteLater();
        if (*resumed) return;
        *resumed = true;
        handle.resume();
      });
      single->start(limit);
    }
    std::optional<GrblCommandResult> await_resume() const { return reply.result(); }
  };
  // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
  TimedAwaiter awaiter{*this, limit};
  co_return co_await awaiter;
}

}  // namespace orbel
