/*
 * Implements runTask by wrapping the task in a coroutine that records its value or exception, sets
 * done and quits a local QEventLoop. The loop is entered only if the task has not already
 * finished, with a single-shot timer quitting it at the time-out.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <optional>
#include <stdexcept>

namespace orbel::test {

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  if constexpr (std::is_void_v<T>) {
    auto wrapper = [&]() -> QCoro::Task<void> {
      try {
        co_await std::move(task);
      } catch (...) {
        error = std::current_exception();
      }
      done = true;
      loop.quit();
    };
    auto running = wrapper();
    // A task that completes without suspending has already set done; its quit came before exec, so
    // entering the loop would only end at the time-out.
    if (!done) {
      QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
      loop.exec();
    }
    // The time-out is reported before any stored exception is looked at.
    if (!done) throw std::runtime_error("task did not complete in time");
    if (error) std::rethrow_exception(error);
  } else {
    // std::optional lets T lack a default constructor; it is filled only on success, so the
    // dereference below runs only after error was found empty.
    std::optional<T> result;
    auto wrapper = [&]() -> QCoro::Task<void> {
      try {
        result.emplace(co_await std::move(task));
      } catch (...) {
        error = std::current_exception();
      }
      done = true;
      loop.quit();
    };
    auto running = wrapper();
    if (!done) {
      QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
      loop.exec();
    }
    if (!done) throw std::runtime_error("task did not complete in time");
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
}

}  // namespace orbel::test
