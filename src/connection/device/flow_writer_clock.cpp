#include "connection/device/flow_writer_clock.h"

#include <QCoro/QCoroTimer>

namespace orbel {

namespace {
class SystemFlowClock final : public FlowWriterClock {
 public:
  std::chrono::microseconds now() const override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
  QCoro::Task<void> sleep(std::chrono::microseconds duration) override {
    // Qt timers count whole milliseconds; round up so a throttle never sends early.
    co_await QCoro::sleepFor(std::chrono::ceil<std::chrono::milliseconds>(duration));
  }
};
}  // namespace

std::shared_ptr<FlowWriterClock> FlowWriterClock::system() {
  static const auto clock = std::make_shared<SystemFlowClock>();
  return clock;
}

}  // namespace orbel
