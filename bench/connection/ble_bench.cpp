// Sustained throughput of the Bluetooth LE transport against the simulated fast module, whose
// radio carries a set number of bytes per second and refuses write commands while its buffer is
// full. Two senders: the offline upload's (266-byte frames, a backlog limit of 2048 bytes, and a
// pause of the transport's pacing hint after every frame), and one that only keeps the queue
// topped up. Time is simulated; the counters report the throughput over the settled part of the
// run as a share of the radio's capacity, and the pacing level the link settled at.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "ble/sim_ble_clock.h"
#include "ble/sim_ble_peripheral.h"
#include "connection/device/flow_writer.h"
#include "connection/transport/ble_transport.h"
#include "core/logging/app_logger.h"

namespace {

using namespace orbel;
using namespace std::chrono;
using namespace std::chrono_literals;

constexpr int kFrame = FlowWriter::kChunk + 10;  // a DATA frame: payload and header
constexpr auto kWarmUp = 20s;
constexpr auto kMeasured = 120s;

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "ble_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

struct Run {
  double bytesPerSecond = 0;
  double meanLevel = 0;
  int finalLevel = 0;
  int bufferFull = 0;
};

// The upload's loop: wait out the backlog, send a frame, pause by the hint (or, without
// `followHint`, only keep the backlog topped up: what the transport itself can carry).
QCoro::Task<void> sender(BleTransport& transport, sim::SimBleClock& clock, const bool& stop,
                         bool followHint) {
  const QByteArray frame(kFrame, '\0');
  while (!stop && transport.state() == TransportState::connected) {
    while (transport.pendingBytes() > FlowWriter::kBacklogLimit && !stop) {
      DeviceCompletion<bool> done;
      ListenerHandle h = clock.after(5ms, [done] { done.complete(true); });
      co_await done;
    }
    transport.send(frame);
    const milliseconds hint = followHint ? transport.pacingHint() : 0ms;
    if (hint.count() == 0 && transport.pendingBytes() <= FlowWriter::kBacklogLimit) continue;
    DeviceCompletion<bool> done;
    ListenerHandle h = clock.after(hint, [done] { done.complete(true); });
    co_await done;
  }
}

Run runOnce(std::int64_t capacity, bool followHint) {
  app();
  sim::SimConfig config;
  config.startApp = sim::app_code::ruva;  // the bytes are only carried, not acted on
  sim::EngraverSim engraver(config);
  auto clock = std::make_shared<sim::SimBleClock>();
  clock->attach(engraver);
  sim::SimBlePeripheral::Options options;
  options.radioCapacity = capacity;
  sim::SimBlePeripheral* peripheral = nullptr;
  BleTransport::Options t;
  t.timer = clock;
  t.centralFactory = [&](const BlePeer&) -> std::unique_ptr<BleCentral> {
    auto p = std::make_unique<sim::SimBlePeripheral>(engraver, clock, options);
    peripheral = p.get();
    return p;
  };
  BleTransport transport(std::move(t));
  bool connected = false;
  const auto connect = [&]() -> QCoro::Task<void> {
    co_await transport.connect(BlePeer{QStringLiteral("RUVA"), QStringLiteral("00:00")});
    connected = true;
  };
  QCoro::Task<void> connecting = connect();
  clock->runUntil([&] { return connected; }, 10s);
  Run run;
  if (!connected) return run;

  bool stop = false;
  QCoro::Task<void> sending = sender(transport, *clock, stop, followHint);
  clock->runFor(kWarmUp);
  const std::int64_t before = peripheral->bytesDelivered();
  double levelSum = 0;
  int samples = 0;
  for (auto t = 0ms; t < kMeasured; t += 100ms) {
    clock->runFor(100ms);
    levelSum += transport.pacingLevel();
    ++samples;
  }
  run.bytesPerSecond =
      static_cast<double>(peripheral->bytesDelivered() - before) / duration<double>(kMeasured).count();
  run.meanLevel = levelSum / samples;
  run.finalLevel = transport.pacingLevel();
  run.bufferFull = peripheral->bufferFullReports();
  stop = true;
  clock->runFor(200ms);
  bool closed = false;
  const auto close = [&]() -> QCoro::Task<void> {
    co_await transport.disconnect();
    closed = true;
  };
  QCoro::Task<void> closing = close();
  clock->runUntil([&] { return closed; }, 5s);
  clock->runFor(200ms);
  return run;
}

void report(benchmark::State& state, std::int64_t capacity, const Run& run) {
  state.counters["capacity_Bps"] = static_cast<double>(capacity);
  state.counters["throughput_Bps"] = run.bytesPerSecond;
  state.counters["of_capacity_pct"] = 100.0 * run.bytesPerSecond / static_cast<double>(capacity);
  state.counters["settled_level"] = run.finalLevel;
  state.counters["mean_level"] = run.meanLevel;
  state.counters["buffer_full"] = run.bufferFull;
}

// The upload's sender, pausing by the pacing hint after every frame.
void BM_BleUploadPacedByHint(benchmark::State& state) {
  AppLogger::instance().setMinLevel(LogLevel::error);
  const std::int64_t capacity = state.range(0);
  Run run;
  for (auto _ : state) run = runOnce(capacity, true);
  report(state, capacity, run);
}
BENCHMARK(BM_BleUploadPacedByHint)
    ->Arg(4'000)
    ->Arg(8'000)
    ->Arg(16'000)
    ->Arg(32'000)
    ->Arg(64'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A sender that keeps the transport's queue topped up: what the drain loop carries through
// congestion by itself.
void BM_BleQueueKeptFull(benchmark::State& state) {
  AppLogger::instance().setMinLevel(LogLevel::error);
  const std::int64_t capacity = state.range(0);
  Run run;
  for (auto _ : state) run = runOnce(capacity, false);
  report(state, capacity, run);
}
BENCHMARK(BM_BleQueueKeptFull)
    ->Arg(8'000)
    ->Arg(32'000)
    ->Arg(64'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
