// An offline job of 256 KiB uploaded by the flow writer through the real serial transport and
// device session to the engraver-sim program on a pseudo-terminal, paced at 57600 baud. Reports
// job bytes per second as a share of the link's 5760 bytes per second, and the ceiling the frame
// layout allows: each DATA frame carries 256 job bytes in 269 link bytes, and every 16 frames
// (4096 job bytes) a status request goes the same way. Also reports the program's CPU use while
// it uploads, as a share of one core (the simulator is another process).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <random>

#include "connection/device/device_session.h"
#include "connection/device/flow_plan_session.h"
#include "connection/device/flow_writer.h"
#include "connection/device/flow_writer_session_port.h"
#include "connection/device/grbl_profile_cache.h"
#include "connection/protocol/ruva/flow_frames.h"
#include "connection/protocol/ruva/ruva_commands.h"
#include "connection/transport/logging_transport.h"
#include "connection/transport/usb_serial_transport.h"
#include "support/bench_loop.h"

namespace {

using namespace orbel;

constexpr qsizetype kJobBytes = 256 * 1024;
constexpr double kLinkBytesPerSecond = 57600.0 / 10.0;

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "flow_upload_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

using bench::processCpuSeconds;

bool wait(QCoro::Task<void> task, int limitMs = 30000) {
  return bench::waitTask(std::move(task), std::chrono::milliseconds(limitMs));
}

QCoro::Task<void> upload(FlowWriter& writer, DeviceSession& session) {
  FlowWriterSessionPort port(session);
  co_await writer.begin(port);
  co_await writer.pump(port);
  co_await writer.finish(port);
}

void BM_UploadAt57600Baud(benchmark::State& state) {
  app();
  std::mt19937 random(5);
  QByteArray job(kJobBytes, '\0');
  for (char& c : job) c = static_cast<char>(random());
  for (auto _ : state) {
    QProcess sim;
    sim.start(QStringLiteral(ENGRAVER_SIM_PROGRAM), {"--pty", "--baud", "57600"});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
      state.SkipWithError("engraver-sim did not start");
      return;
    }
    const QString path = QString::fromLatin1(sim.readLine().trimmed());
    QTemporaryDir dir;
    GrblProfileCache cache([&] { return dir.path(); });
    auto usb = std::make_shared<UsbSerialTransport>();
    wait(usb->connect(path));
    DeviceSession session(std::make_shared<LoggingTransport>(usb), nullptr, &cache);
    session.start();
    wait(session.initialize());
    const FlowPlan plan =
        planFlowWrite(session, kJobBytes, [](std::int64_t low, std::int64_t) { return low; });
    if (!std::holds_alternative<FlowPlanReady>(plan)) {
      state.SkipWithError("the board cannot take the job");
      return;
    }
    FlowWriter::Config config;
    config.job = job;
    config.tag = 0xBE5C0001;
    config.startAddress = static_cast<std::uint32_t>(std::get<FlowPlanReady>(plan).startAddress);
    FlowWriter writer(config);

    QElapsedTimer elapsed;
    elapsed.start();
    const double cpuBefore = processCpuSeconds();
    const bool done = wait(upload(writer, session), 300000);
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    state.counters["cpu_pct"] = 100.0 * (processCpuSeconds() - cpuBefore) / seconds;
    state.SetIterationTime(seconds);
    if (!done || writer.progress().phase != FlowPhase::done)
      state.SkipWithError("the upload did not complete");

    // Link bytes per 4096 job bytes on the host's side: 16 DATA frames and one status request.
    const double dataFrame =
        static_cast<double>(buildFlowData(0, QByteArray(FlowWriter::kChunk, '\0')).encode().size());
    const double statusRequest = static_cast<double>(buildReadFlowStatus().encode().size());
    const double perRound = FlowWriter::kFramesPerQuery * dataFrame + statusRequest;
    const double ceiling = FlowWriter::kFramesPerQuery * FlowWriter::kChunk / perRound;
    state.counters["job_bytes_per_s"] = kJobBytes / seconds;
    state.counters["link_share_pct"] = 100.0 * kJobBytes / (seconds * kLinkBytesPerSecond);
    state.counters["ceiling_pct"] = 100.0 * ceiling;
    state.counters["of_ceiling_pct"] = 100.0 * (kJobBytes / (seconds * kLinkBytesPerSecond)) / ceiling;
    state.counters["retransmits"] = static_cast<double>(writer.progress().retransmits);
    wait(session.dispose());
    sim.kill();
    sim.waitForFinished(5000);
  }
}

BENCHMARK(BM_UploadAt57600Baud)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
