#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QFutureWatcher>

namespace orbel {

// Waits for a worker's result without blocking the event loop. The watcher lives in this frame,
// so it outlives the wait on its signal. The worker must not throw: callers hand over work that
// turns its failures into values.
template <typename T>
QCoro::Task<T> awaitFuture(QFuture<T> future) {
  if (!future.isFinished()) {
    QFutureWatcher<T> watcher;
    watcher.setFuture(future);
    co_await qCoro(&watcher, &QFutureWatcherBase::finished);
  }
  co_return future.result();
}

}  // namespace orbel
