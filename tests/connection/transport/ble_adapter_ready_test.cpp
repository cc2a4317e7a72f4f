// The wait for the Bluetooth adapter before a scan, on a simulated clock.
#include <gtest/gtest.h>

#include "ble/sim_ble_clock.h"
#include "ble_test_rig.h"
#include "connection/transport/ble_adapter_ready.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;
using State = BleAdapterState;

// current() returns whatever was last stored, so a row can start with a state already known.
// report() stores the state and then emits it, the same way a live adapter stream would.
class FakeAdapter : public BleAdapter {
 public:
  std::optional<State> latest;
  std::optional<State> current() const override { return latest; }
  void report(State s) {
    latest = s;
    Q_EMIT stateChanged(s);
  }
};

struct Step {
  std::chrono::milliseconds at;  // simulated time since the wait began
  std::function<void(FakeAdapter&)> act;
};

// initial is the state before the wait begins. result nullopt means the adapter became ready.
// endsAt is the simulated time at which the wait returned. waiting lists each text handed to the
// callback, in order.
struct Row {
  const char* name;
  std::optional<State> initial;
  std::vector<Step> steps;
  std::optional<QString> result;
  std::chrono::milliseconds endsAt;
  QStringList waiting;
};

// A wait with no known state starts with the preparing text and gives up after 10 s. Off starts
// with the turn-on text and gives up 45 s after the last report. The final on state sends no text.
// For example, "stays off" reports at 30 s and ends at 30 + 45 = 75 s.
TEST(BleAdapterReady, CompletesOnceWithTheTextForTheLastState) {
  const QString preparing = "正在准备蓝牙…";
  const QString turnOn = "蓝牙未开启，请打开蓝牙；打开后会自动开始扫描。";
  // Turns a state into a step action that makes the fake adapter report that state.
  const auto report = [](State s) { return [s](FakeAdapter& a) { a.report(s); }; };
  const std::vector<Row> rows = {
      {"already on", State::on, {}, std::nullopt, 0ms, {}},
      {"no adapter", State::unavailable, {}, "当前设备不支持蓝牙。", 0ms, {}},
      {"not allowed",
       State::unauthorized,
       {},
       "蓝牙权限被拒绝，请到系统设置里允许本应用使用蓝牙后重试。",
       0ms,
       {}},
      {"comes up",
       std::nullopt,
       {{3s, report(State::turningOn)}, {5s, report(State::on)}},
       std::nullopt,
       5s,
       {preparing, preparing}},
      {"never reported", std::nullopt, {}, "蓝牙没有就绪，请稍后重试。", 10s, {preparing}},
      // Each report restarts the timer: 45 s after the last "off".
      {"stays off",
       State::off,
       {{30s, report(State::turningOff)}},
       "等待蓝牙开启超时。请打开蓝牙后重新扫描。",
       75s,
       {turnOn, turnOn}},
      {"switched on by the user",
       State::off,
       {{40s, report(State::turningOn)}, {41s, report(State::on)}},
       std::nullopt,
       41s,
       {turnOn, preparing}},
      {"stream ends while off",
       State::off,
       {{2s, [](FakeAdapter& a) { Q_EMIT a.ended(); }}},
       "等待蓝牙开启超时。请打开蓝牙后重新扫描。",
       2s,
       {turnOn}},
      {"stream ends unreported",
       std::nullopt,
       {{1s, [](FakeAdapter& a) { Q_EMIT a.ended(); }}},
       "蓝牙没有就绪，请稍后重试。",
       1s,
       {preparing}},
      {"stream fails",
       std::nullopt,
       {{1s, [](FakeAdapter& a) { Q_EMIT a.failed("dbus gone"); }}},
       "读取蓝牙状态失败：dbus gone",
       1s,
       {preparing}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a new clock and a new adapter, so no timers or subscriptions carry over from
    // the previous row.
    auto clock = std::make_shared<sim::SimBleClock>();
    FakeAdapter adapter;
    adapter.latest = row.initial;
    QStringList waiting;
    // The step handles are held until the row ends.
    std::vector<ListenerHandle> scheduled;
    for (const Step& step : row.steps) {
      scheduled.push_back(clock->after(step.at, [&adapter, act = step.act] { act(adapter); }));
    }
    // The placeholder tells a wait that never finished apart from one that finished with nullopt,
    // which means ready.
    std::optional<QString> result = QStringLiteral("<not done>");
    const auto run = [&]() -> QCoro::Task<void> {
      result = co_await BleAdapterReady::wait(
          adapter, [&](const QString& text) { waiting << text; }, clock);
    };
    // The 120 s limit is well past the latest expected end, 75 s. A null return means the wait
    // threw nothing.
    EXPECT_FALSE(runOnClock(*clock, run(), 120s));
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(clock->now(), row.endsAt);
    EXPECT_EQ(waiting, row.waiting);
    // Later reports reach nobody.
    adapter.report(State::off);
    EXPECT_EQ(waiting, row.waiting);
  }
}

TEST(BleAdapterReady, DesktopNeedsNoScanPermission) {
  EXPECT_EQ(runTask(ensureBleScanPermissions()), std::nullopt);
}

}  // namespace
}  // namespace orbel::test
