#include "design/gcode/gcode_build_job.h"

#include <QCoro/QCoroSignal>
#include <QFutureWatcher>
#include <QUnhandledException>
#include <stdexcept>

namespace orbel {

QCoro::Task<GcodeBuildResult> GcodeBuildJob::result() const {
  // A copy of the future: the job may go away while the caller waits.
  QFuture<GcodeBuildResult> pending = pending_;
  if (!pending.isFinished()) {
    // The watcher lives in this frame, so it outlives the wait on its signal; it reports a
    // future that finished before it was attached as well.
    QFutureWatcher<GcodeBuildResult> watcher;
    watcher.setFuture(pending);
    co_await qCoro(&watcher, &QFutureWatcherBase::finished);
  }
  try {
    pending.waitForFinished();  // throws the build's error, if any
  } catch (const QUnhandledException& e) {
    // The worker's own exception, as the build threw it.
    if (e.exception()) std::rethrow_exception(e.exception());
    throw;
  }
  if (pending.resultCount() == 0) throw std::runtime_error("G-code build ended without a result");
  co_return pending.result();
}

}  // namespace orbel
