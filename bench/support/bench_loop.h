#pragma once

// The event loop as the benchmarks drive it: waits block in the loop until something happens (a
// byte on a descriptor, a timer), so the CPU time a benchmark reports is the program's own work
// and not a loop spinning while it waits.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace orbel::bench {

// Runs the event loop, sleeping between events, until the condition holds or the limit passes.
inline bool blockUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  if (done()) return true;
  bool expired = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&] { expired = true; });
  deadline.start(limit);
  // The one-argument overload waits for events; the one with a time limit never sleeps.
  while (!done() && !expired) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return done();
}

// Runs the task on the event loop; false when it failed or did not end in time.
inline bool waitTask(QCoro::Task<void> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  bool finished = false;
  bool failed = false;
  auto runner = [&](QCoro::Task<void> t) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      failed = true;
    }
    finished = true;
  };
  auto outer = runner(std::move(task));
  return blockUntil([&] { return finished; }, limit) && !failed;
}

// CPU time this process has used so far, user and system, in seconds.
inline double processCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace orbel::bench
