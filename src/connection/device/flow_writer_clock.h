#pragma once

#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>

namespace orbel {

// The uploader's time: a monotonic reading and an awaitable sleep. Tests pass a clock whose
// sleeps only move its reading, so a 30-second stall is checked in microseconds.
class FlowWriterClock {
 public:
  virtual ~FlowWriterClock() = default;
  virtual std::chrono::microseconds now() const = 0;
  virtual QCoro::Task<void> sleep(std::chrono::microseconds duration) = 0;

  // The steady clock and event-loop timers.
  static std::shared_ptr<FlowWriterClock> system();
};

}  // namespace orbel
