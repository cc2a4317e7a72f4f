// An online job of 20,000 raster lines streamed by the runtime holder through the real serial
// transport and device session to the engraver-sim program on a pseudo-terminal, paced at
// 57600 baud, with motion fast enough that the machine never starves. Reports how busy the
// link to the machine was: bytes delivered / (elapsed × 5760 bytes per second).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "connection/device/device_session.h"
#include "connection/device/grbl_profile_cache.h"
#include "connection/transport/logging_transport.h"
#include "connection/transport/usb_serial_transport.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/device/raster_program.h"

namespace {

using namespace orbel;

constexpr int kLines = 20000;
constexpr double kLinkBytesPerSecond = 57600.0 / 10.0;

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "runtime_stream_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

// Runs the event loop until the condition holds or the limit passes.
bool spinUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limitMs)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  return done();
}

template <typename T>
T wait(QCoro::Task<T> task) {
  std::optional<T> result;
  std::exception_ptr error;
  bool finished = false;
  auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<void> {
    try {
      result = co_await std::move(t);
    } catch (...) {
      error = std::current_exception();
    }
    finished = true;
  };
  auto outer = runner(std::move(task));
  spinUntil([&] { return finished; }, 30000);
  if (error) std::rethrow_exception(error);
  return *result;
}

void wait(QCoro::Task<void> task) {
  bool finished = false;
  auto runner = [&](QCoro::Task<void> t) -> QCoro::Task<void> {
    co_await std::move(t);
    finished = true;
  };
  auto outer = runner(std::move(task));
  spinUntil([&] { return finished; }, 30000);
}

void BM_StreamAt57600Baud(benchmark::State& state) {
  app();
  const QString program = test::rasterProgram(kLines);
  for (auto _ : state) {
    QProcess sim;
    sim.start(QStringLiteral(ENGRAVER_SIM_PROGRAM), {"--pty", "--baud", "57600", "--time-scale", "0.01",
                                                     "--rx-buffer", QString::number(state.range(0))});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
      state.SkipWithError("engraver-sim did not start");
      return;
    }
    const QString path = QString::fromLatin1(sim.readLine().trimmed());
    QTemporaryDir dir;
    GrblProfileCache cache([&] { return dir.path(); });
    auto usb = std::make_shared<UsbSerialTransport>();
    wait(usb->connect(path));
    auto transport = std::make_shared<LoggingTransport>(usb);
    DeviceSession session(transport, nullptr, &cache);
    session.start();
    wait(session.identify());
    wait(session.initialize());
    GrblRuntimeCubit runtime;
    runtime.attach(&session);

    QElapsedTimer elapsed;
    elapsed.start();
    runtime.startStream(program);
    const bool done = spinUntil([&] { return !runtime.state().streaming; }, 600000);
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    if (!done || runtime.state().streamOutcome != StreamOutcome::completed) {
      state.SkipWithError("the job did not complete");
    }
    const double bytes = static_cast<double>(runtime.state().streamTotalChars);
    state.counters["link_busy_pct"] = 100.0 * bytes / (seconds * kLinkBytesPerSecond);
    state.counters["lines_per_s"] = kLines / seconds;
    state.counters["bytes"] = bytes;
    runtime.close();
    wait(session.dispose());
    sim.kill();
    sim.waitForFinished(5000);
  }
}

BENCHMARK(BM_StreamAt57600Baud)->Arg(128)->Arg(256)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
