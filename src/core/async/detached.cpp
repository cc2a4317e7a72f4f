#include "core/async/detached.h"

#include "core/crash/crash_handlers.h"

namespace orbel {

namespace {
QCoro::Task<void> guarded(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    logUncaughtException(std::current_exception());
  }
}
}  // namespace

void runDetached(QCoro::Task<void> task) {
  // QCoro tasks start at once and free themselves at the end when their Task handle is gone.
  [[maybe_unused]] QCoro::Task<void> started = guarded(std::move(task));
}

}  // namespace orbel
