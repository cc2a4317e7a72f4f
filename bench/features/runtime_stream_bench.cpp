// An online job of 5,000 short raster moves streamed by the runtime holder through the real serial
// transport and device session to the engraver-sim program on a pseudo-terminal, paced at 57600
// or 115200 baud, with instantaneous motion so the link alone sets the pace. Reports how busy the
// link to the machine was, bytes delivered / (elapsed × baud / 10): the share of what a perfect
// sender would have moved in the same time. Also reports the program's CPU use while streaming,
// as a share of one core (the simulator is another process).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "connection/device/device_session.h"
#include "connection/device/grbl_profile_cache.h"
#include "connection/transport/logging_transport.h"
#include "connection/transport/usb_serial_transport.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/device/raster_program.h"
#include "support/bench_loop.h"

namespace {

using namespace orbel;
using namespace std::chrono_literals;

constexpr int kLines = 5000;

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "runtime_stream_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

QCoro::Task<void> identifyAndInitialize(DeviceSession& session) {
  co_await session.identify();
  co_await session.initialize();
}

// Arguments: baud rate, receive buffer.
void BM_StreamShortMoves(benchmark::State& state) {
  app();
  const int baud = static_cast<int>(state.range(0));
  const double linkBytesPerSecond = baud / 10.0;
  const QString program = test::rasterProgram(kLines);
  for (auto _ : state) {
    QProcess sim;
    sim.start(QStringLiteral(ENGRAVER_SIM_PROGRAM), {"--pty", "--baud", QString::number(baud), "--time-scale",
                                                     "0", "--rx-buffer", QString::number(state.range(1))});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
      state.SkipWithError("engraver-sim did not start");
      return;
    }
    const QString path = QString::fromLatin1(sim.readLine().trimmed());
    QTemporaryDir dir;
    GrblProfileCache cache([&] { return dir.path(); });
    auto usb = std::make_shared<UsbSerialTransport>();
    if (!bench::waitTask(usb->connect(path, baud))) {
      state.SkipWithError("the terminal did not open");
      return;
    }
    auto transport = std::make_shared<LoggingTransport>(usb);
    DeviceSession session(transport, nullptr, &cache);
    session.start();
    if (!bench::waitTask(identifyAndInitialize(session))) {
      state.SkipWithError("the board did not identify");
      return;
    }
    GrblRuntimeCubit runtime;
    runtime.attach(&session);

    QElapsedTimer elapsed;
    elapsed.start();
    const double cpuBefore = bench::processCpuSeconds();
    runtime.startStream(program);
    const bool done = bench::blockUntil([&] { return !runtime.state().streaming; }, 600s);
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    const double cpu = bench::processCpuSeconds() - cpuBefore;
    state.SetIterationTime(seconds);
    if (!done || runtime.state().streamOutcome != StreamOutcome::completed) {
      state.SkipWithError("the job did not complete");
    }
    const double bytes = static_cast<double>(runtime.state().streamTotalChars);
    state.counters["link_busy_pct"] = 100.0 * bytes / (seconds * linkBytesPerSecond);
    state.counters["cpu_pct"] = 100.0 * cpu / seconds;
    state.counters["lines_per_s"] = kLines / seconds;
    state.counters["bytes"] = bytes;
    runtime.close();
    bench::waitTask(session.dispose());
    sim.kill();
    sim.waitForFinished(5000);
  }
}

BENCHMARK(BM_StreamShortMoves)
    ->ArgNames({"baud", "rx"})
    ->Args({57600, 128})
    ->Args({115200, 128})
    ->Args({115200, 256})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
