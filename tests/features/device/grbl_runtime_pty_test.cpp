// The runtime holder against the engraver-sim program over a pseudo-terminal, through the real
// serial transport and device session.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "connection/device/device_session.h"
#include "connection/device/grbl_profile_cache.h"
#include "connection/transport/logging_transport.h"
#include "connection/transport/usb_serial_transport.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/device/raster_program.h"
#include "support/engraver_sim_process.h"
#include "support/test_support.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

struct PtyRig {
  explicit PtyRig(QStringList simArguments) {
    path = process.start(simArguments << QStringLiteral("--verbose"));
    if (path.isEmpty()) return;
    auto usb = std::make_shared<UsbSerialTransport>();
    runTask(usb->connect(path));
    transport = std::make_shared<LoggingTransport>(usb);
    session = std::make_unique<DeviceSession>(transport, nullptr, &cache);
    session->start();
    runTask(session->identify());
    runTask(session->initialize());
    // What the application shell does on a lost link.
    QObject::connect(transport.get(), &ITransport::stateChanges, &runtime, [this](TransportState s) {
      if (s != TransportState::connected) runtime.detach();
    });
    runtime.attach(session.get());
  }
  ~PtyRig() {
    runtime.close();
    if (session) runTask(session->dispose());
  }

  // The command lines the engraver took, as it echoed them.
  QList<QByteArray> taken() {
    QList<QByteArray> lines;
    for (const QByteArray& line : process.standardError().split('\n')) {
      if (line.startsWith("engraver-sim: < ")) lines << line.mid(16);
    }
    return lines;
  }
  bool violations() { return process.standardError().contains("violation"); }
  // The machine's modal state line, "[GC:...]".
  QString parserState() {
    const GrblCommandResult result = runTask(runtime.sendConsole(QStringLiteral("$G")));
    return result.responses.value(0);
  }
  GrblState machineState() {
    return runtime.state().status ? runtime.state().status->state : GrblState::unknown;
  }

  QTemporaryDir dir;
  GrblProfileCache cache{[this] { return dir.path(); }};
  EngraverSimProcess process;
  QString path;
  std::shared_ptr<LoggingTransport> transport;
  std::unique_ptr<DeviceSession> session;
  GrblRuntimeCubit runtime;
};

TEST(GrblRuntimePtyTest, A20000LineRasterJobStreamsToCompletion) {
  PtyRig rig({"--time-scale", "0", "--rx-buffer", "256"});
  ASSERT_FALSE(rig.path.isEmpty()) << rig.process.standardError().toStdString();
  const int before = static_cast<int>(rig.taken().size());
  rig.runtime.startStream(rasterProgram(20000));
  // Where a stream that never ends stood: how far it got and what the machine last reported.
  const auto where = [&] {
    const GrblRuntimeState& s = rig.runtime.state();
    return QStringLiteral("done %1/%2, in flight %3, finishing %4, last report %5 (planner free %6)")
        .arg(s.streamDone)
        .arg(s.streamTotal)
        .arg(s.streamInFlight)
        .arg(s.streamFinishing)
        .arg(s.status ? static_cast<int>(s.status->state) : -1)
        .arg(s.status && s.status->plannerFree ? *s.status->plannerFree : -1)
        .toStdString();
  };
  ASSERT_TRUE(waitUntil([&] { return !rig.runtime.state().streaming; }, 110s)) << where();
  const GrblRuntimeState& done = rig.runtime.state();
  EXPECT_EQ(done.streamOutcome, StreamOutcome::completed);
  EXPECT_EQ(done.streamDone, 20000);
  EXPECT_EQ(done.streamDoneChars, done.streamTotalChars);
  EXPECT_EQ(static_cast<int>(rig.taken().size()) - before, 20000);
  EXPECT_FALSE(rig.violations()) << rig.process.standardError().right(2000).toStdString();
  ASSERT_TRUE(waitUntil([&] { return rig.machineState() == GrblState::idle; }, 5s));
  EXPECT_TRUE(rig.parserState().contains(QStringLiteral(" M5 ")));
}

TEST(GrblRuntimePtyTest, PauseResumeAndStopOnTheMachine) {
  PtyRig rig({"--time-scale", "0.2"});
  ASSERT_FALSE(rig.path.isEmpty());
  const QString program = rasterProgram(1500);
  rig.runtime.startStream(program);
  ASSERT_TRUE(waitUntil([&] { return rig.runtime.state().streamDone > 200; }, 30s));
  rig.runtime.pauseStream();
  ASSERT_TRUE(waitUntil([&] { return rig.machineState() == GrblState::hold; }, 3s));
  const int heldAt = static_cast<int>(rig.runtime.state().streamDone);
  pumpEvents(600ms);
  EXPECT_LE(rig.runtime.state().streamDone, heldAt + 20);  // only what the planner could still take
  rig.runtime.resumeStream();
  // Progress shows the resume; a short Run between two polled reports may go unseen.
  ASSERT_TRUE(waitUntil([&] { return rig.machineState() != GrblState::hold; }, 3s));
  ASSERT_TRUE(waitUntil([&] { return rig.runtime.state().streamDone > heldAt + 100; }, 30s));
  EXPECT_TRUE(rig.runtime.cancelStream());
  EXPECT_FALSE(rig.runtime.state().streaming);
  ASSERT_TRUE(waitUntil(
      [&] {
        return rig.runtime.state().status && rig.runtime.state().status->spindle == 0 &&
               rig.machineState() != GrblState::run;
      },
      3s));
  pumpEvents(300ms);
  // Every line taken was the next line of the program: none lost or repeated by the pause.
  QList<QByteArray> taken = rig.taken();
  taken.removeAll("$X");
  const QStringList lines = program.split(u'\n', Qt::SkipEmptyParts);
  const qsizetype first = taken.indexOf(lines.front().toLatin1());
  ASSERT_GE(first, 0);
  for (qsizetype i = first; i < taken.size(); ++i) EXPECT_EQ(taken[i], lines[i - first].toLatin1()) << i;
  EXPECT_FALSE(rig.violations());
}

TEST(GrblRuntimePtyTest, KillingTheEngraverMidJobLeavesTheHolderDetached) {
  PtyRig rig({"--time-scale", "0.2"});
  ASSERT_FALSE(rig.path.isEmpty());
  std::vector<GrblRuntimeState> seen;
  const ListenerHandle handle = rig.runtime.listen([&](const GrblRuntimeState& s) { seen.push_back(s); });
  rig.runtime.startStream(rasterProgram(3000));
  ASSERT_TRUE(waitUntil([&] { return rig.runtime.state().streamDone > 200; }, 30s));
  rig.process.kill();
  ASSERT_TRUE(waitUntil([&] { return !rig.runtime.state().attached; }, 5s));
  // Detached with nothing running; the job reads as failed for its card.
  const GrblRuntimeState detached = rig.runtime.state();
  EXPECT_FALSE(detached.streaming);
  EXPECT_EQ(detached.streamOutcome, StreamOutcome::failed);
  runTask(rig.session->dispose());
  EXPECT_EQ(rig.session->queue().waitingCount() + rig.session->queue().inFlightCount(), 0);
  pumpEvents(300ms);
  EXPECT_EQ(rig.runtime.state(), detached);
  for (const GrblRuntimeState& s : seen) EXPECT_NE(s.streamOutcome, StreamOutcome::completed);
}

TEST(GrblRuntimePtyTest, JogHomeFramingAndASettingsWriteBehaveAsOnGrbl) {
  PtyRig rig({"--homing"});
  ASSERT_FALSE(rig.path.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return rig.machineState() == GrblState::idle; }, 5s));  // unlocked once
  EXPECT_TRUE(runTask(rig.runtime.writeConfigEntry(130, QStringLiteral("400"))).ok);
  EXPECT_EQ(runTask(rig.runtime.readConfig())[130]->numValue(), 400);
  // Homing asked for right after a jog: GRBL refuses "$H" while it jogs, so the holder waits until
  // a report shows the jog over (the last report before the jog still says Idle).
  EXPECT_TRUE(runTask(rig.runtime.jogStep(10, 5, 6000)).ok);
  EXPECT_TRUE(runTask(rig.runtime.home(), 30s).ok);

  runTask(rig.runtime.startJogPreview({"M3 S10", "$J=G90 X5 Y5 F3000", "$J=G91 Y10 F3000", "$J=G91 X20 F3000",
                                       "$J=G91 Y-10 F3000", "$J=G91 X-20 F3000", "M4 S0"}),
          30s);
  EXPECT_EQ(rig.runtime.state().warning, RuntimeWarning::none);
  const QString modal = rig.parserState();
  EXPECT_TRUE(modal.contains(QStringLiteral(" M4 ")) && modal.endsWith(QStringLiteral(" S0]")))
      << modal.toStdString();
  ASSERT_TRUE(
      waitUntil([&] { return rig.runtime.state().status && rig.runtime.state().status->spindle == 0; }, 3s));

  EXPECT_FALSE(rig.violations());
}

}  // namespace
}  // namespace orbel::test
