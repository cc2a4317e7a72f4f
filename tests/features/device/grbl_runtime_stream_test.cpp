#include <gtest/gtest.h>

#include <algorithm>

#include "features/device/raster_program.h"
#include "features/device/runtime_rig.h"
#include "sim/grbl_machine.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

sim::SimConfig fastMachine() {
  sim::SimConfig config;
  config.timeScale = 0.02;
  return config;
}

// A 100 × 100 mm machine with soft limits, which must be homed (or unlocked) before it moves.
sim::SimConfig softLimitedMachine() {
  sim::SimConfig config = fastMachine();
  config.travelX = config.travelY = 100;
  config.softLimits = true;
  config.homingRequired = true;
  return config;
}

// Motion at its real speed: the host keeps the planner full and the laser is burning most of the time.
sim::SimConfig busyMachine() {
  return sim::SimConfig{};
}

void expectSameBurns(const std::vector<sim::BurnSegment>& got, const std::vector<sim::BurnSegment>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].from.x, want[i].from.x, 1e-6) << i;
    EXPECT_NEAR(got[i].from.y, want[i].from.y, 1e-6) << i;
    EXPECT_NEAR(got[i].to.x, want[i].to.x, 1e-6) << i;
    EXPECT_NEAR(got[i].to.y, want[i].to.y, 1e-6) << i;
    EXPECT_NEAR(got[i].power, want[i].power, 1e-6) << i;
  }
}

TEST(GrblRuntimeStreamTest, StreamsARasterJobToCompletionAsTheMachineWouldRunItLineByLine) {
  RuntimeRig rig(fastMachine());
  const QString program = QStringLiteral("; raster\n\n") + rasterProgram(3000);
  std::vector<GrblRuntimeState> seen;
  const ListenerHandle handle = rig.runtime->listen([&](const GrblRuntimeState& s) { seen.push_back(s); });
  rig.runtime->startStream(program);
  EXPECT_TRUE(rig.state().streaming);
  EXPECT_EQ(rig.state().streamTotal, 3000);
  ASSERT_TRUE(waitUntil([&] { return !rig.state().streaming; }, 60s));

  const GrblRuntimeState& done = rig.state();
  EXPECT_EQ(done.streamOutcome, StreamOutcome::completed);
  EXPECT_EQ(done.streamDone, 3000);
  EXPECT_EQ(done.streamDoneChars, done.streamTotalChars);
  EXPECT_EQ(done.streamInFlight, 0);
  EXPECT_EQ(rig.sim().receivedLines().size(), 3000);
  EXPECT_TRUE(rig.sim().violations().empty());
  // Progress only grows and never runs ahead of the device.
  std::int64_t last = 0;
  for (const GrblRuntimeState& s : seen) {
    EXPECT_GE(s.streamDone, last);
    EXPECT_LE(s.streamDone + s.streamInFlight, 3000);
    last = s.streamDone;
  }
  ASSERT_TRUE(waitUntil([&] { return rig.sim().state() == sim::SimGrblState::idle; }, 30s));
  expectSameBurns(rig.sim().burnMap(), unstreamedBurnMap(program, fastMachine()));
  EXPECT_EQ(rig.log(QStringLiteral("[流式]")),
            (QStringList{"[流式] 开始发送 3000 行 gcode (rxBuffer=128)", "[流式] 完成 (3000 行)"}));
}

TEST(GrblRuntimeStreamTest, ALongProgramIsCountedInTheBackgroundFirst) {
  RuntimeRig rig(fastMachine());
  QString program = rasterProgram(400);
  program += QString(300'000, u'\n');  // past the size counted at once
  rig.runtime->startStream(program);
  EXPECT_TRUE(rig.state().streaming);
  EXPECT_EQ(rig.state().streamTotal, 0);
  ASSERT_TRUE(waitUntil([&] { return rig.state().streamTotal == 400; }, 10s));
  ASSERT_TRUE(waitUntil([&] { return !rig.state().streaming; }, 30s));
  EXPECT_EQ(rig.state().streamOutcome, StreamOutcome::completed);
  EXPECT_EQ(rig.log(QStringLiteral("[流式]")),
            (QStringList{"[流式] 开始发送 … 行 gcode (rxBuffer=128)", "[流式] 预扫描完成：400 行",
                         "[流式] 完成 (400 行)"}));
}

TEST(GrblRuntimeStreamTest, ProgramsWithNothingToSendNeverStart) {
  for (const QString& program : {QStringLiteral("; only\n\n  ; comments\n"), QString(300'000, u' ')}) {
    RuntimeRig rig(fastMachine());
    std::vector<GrblRuntimeState> seen;
    const ListenerHandle handle = rig.runtime->listen([&](const GrblRuntimeState& s) { seen.push_back(s); });
    rig.runtime->startStream(program);
    ASSERT_TRUE(waitUntil([&] { return !rig.state().streaming; }, 10s));
    EXPECT_EQ(rig.log(QStringLiteral("[流式] 无可发送 gcode")).size(), 1);
    EXPECT_EQ(rig.state().streamOutcome, StreamOutcome::none);
  }
}

TEST(GrblRuntimeStreamTest, RefusedLinesAreSkippedButTheJobIsNotCleanlyCompleted) {
  sim::SimConfig config = fastMachine();
  config.faults.errorLine = 3;
  config.faults.errorCode = 20;
  RuntimeRig rig(config);
  rig.runtime->startStream(rasterProgram(200));
  ASSERT_TRUE(waitUntil([&] { return !rig.state().streaming; }, 30s));
  EXPECT_EQ(rig.state().streamOutcome, StreamOutcome::completedWithRefusals);
  EXPECT_EQ(rig.state().streamRefused, 1);
  EXPECT_EQ(rig.state().streamDone, 200);
  EXPECT_EQ(rig.sim().receivedLines().size(), 200);
  EXPECT_EQ(rig.log(QStringLiteral("行错误")), (QStringList{"[流式] 行错误: error:20 (M4 S0)"}));
}

TEST(GrblRuntimeStreamTest, ALockOutEndsTheJobAndTheRestIsNeverSent) {
  sim::SimConfig config = fastMachine();
  config.faults.errorLine = 50;
  config.faults.errorCode = 9;
  RuntimeRig rig(config);
  rig.runtime->startStream(rasterProgram(2000));
  ASSERT_TRUE(waitUntil([&] { return !rig.state().streaming; }, 30s));
  EXPECT_EQ(rig.state().streamOutcome, StreamOutcome::failed);
  EXPECT_EQ(rig.state().streamFailure, QStringLiteral("error:9"));
  test::pumpEvents(300ms);
  // Only what was already on its way when the refusal came: at most one receive buffer's worth.
  EXPECT_LT(rig.sim().receivedLines().size(), 50 + 128 / 8);
}

TEST(GrblRuntimeStreamTest, AnAlarmDuringAJobEndsItWithoutUnlockingTheMachine) {
  RuntimeRig rig(fastMachine());
  rig.runtime->startStream(rasterProgram(2000));
  ASSERT_TRUE(waitUntil([&] { return rig.state().streamDone > 100; }, 20s));
  rig.sim().write(QByteArray(1, '\x18'));  // the machine is reset behind the host's back
  ASSERT_TRUE(waitUntil([&] { return !rig.state().streaming; }, 5s));
  EXPECT_EQ(rig.state().streamOutcome, StreamOutcome::failed);
  // The controller announces the alarm before anything else it says after the reset.
  EXPECT_EQ(rig.state().streamFailure, QStringLiteral("ALARM:3"));
  const auto received = rig.sim().receivedLines().size();
  test::pumpEvents(700ms);
  EXPECT_EQ(rig.sim().receivedLines().size(), received);  // no "$X", no further line
  EXPECT_EQ(rig.sim().state(), sim::SimGrblState::alarm);
  EXPECT_TRUE(rig.log(QStringLiteral("$X")).isEmpty());
}

// A move past the soft limits: the controller stops, says "ALARM:2" and then answers nothing,
// not even "?", until it is reset.
TEST(GrblRuntimeStreamTest, ALimitAlarmThatSilencesTheControllerEndsTheJobAndResetsIt) {
  RuntimeRig rig(softLimitedMachine());
  ASSERT_TRUE(waitUntil([&] { return rig.sim().state() == sim::SimGrblState::idle; }, 5s));
  rig.runtime->startStream(QStringLiteral("G21 G90\nM4 S400\nG1 X20 F600\nG1 X150\nG1 Y20\nM5\n") +
                           rasterProgram(200));
  ASSERT_TRUE(waitUntil([&] { return !rig.state().streaming; }, 10s));
  EXPECT_EQ(rig.state().streamOutcome, StreamOutcome::failed);
  EXPECT_EQ(rig.state().streamFailure, QStringLiteral("ALARM:2"));
  // Reset: the controller reports again, in alarm, with the beam off; nothing of the job is
  // sent after the alarm and nobody unlocks the machine.
  ASSERT_TRUE(
      waitUntil([&] { return rig.state().status && rig.state().status->state == GrblState::alarm; }, 5s));
  const auto received = rig.sim().receivedLines().size();
  test::pumpEvents(700ms);
  EXPECT_EQ(rig.sim().receivedLines().size(), received);
  EXPECT_EQ(rig.received("$X"), 1);  // the one at connection, for the homing lock
  EXPECT_EQ(rig.sim().state(), sim::SimGrblState::alarm);
  EXPECT_EQ(rig.sim().laserPower(), 0);
  EXPECT_EQ(rig.log(QStringLiteral("[流式] 设备报警")), (QStringList{"[流式] 设备报警 (ALARM:2)，作业中止"}));
}

// Outside a job the same alarm would leave the controller silent for good: the runtime resets it,
// the command that ran into the limit gets the alarm as its answer, and the usual unlock follows.
TEST(GrblRuntimeStreamTest, OutsideJobsALimitAlarmIsResetSoTheControllerReportsAgain) {
  RuntimeRig rig(softLimitedMachine());
  // Unlocked at connection, and seen so: the next alarm is a new one.
  ASSERT_TRUE(
      waitUntil([&] { return rig.state().status && rig.state().status->state == GrblState::idle; }, 5s));
  const GrblCommandResult answer = runTask(rig.runtime->sendConsole(QStringLiteral("G0 X500")));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, QStringLiteral("ALARM:2"));
  ASSERT_TRUE(waitUntil([&] { return rig.received("$X") == 2; }, 5s));
  ASSERT_TRUE(
      waitUntil([&] { return rig.state().status && rig.state().status->state == GrblState::idle; }, 5s));
  EXPECT_EQ(rig.log(QStringLiteral("复位控制器")), (QStringList{"[状态] 设备报警 (ALARM:2)，复位控制器"}));
}

TEST(GrblRuntimeStreamTest, OutsideJobsAnAlarmIsUnlockedOncePerAlarm) {
  sim::SimConfig config = busyMachine();
  config.homingRequired = true;  // starts locked
  RuntimeRig rig(config);
  ASSERT_TRUE(waitUntil([&] { return rig.sim().state() == sim::SimGrblState::idle; }, 5s));
  test::pumpEvents(600ms);  // several idle reports
  EXPECT_EQ(rig.received("$X"), 1);
  rig.sim().write("G1 X50 F600\n");
  test::pumpEvents(100ms);
  rig.sim().write(QByteArray(1, '\x18'));  // reset while moving: locked again
  ASSERT_TRUE(waitUntil([&] { return rig.received("$X") == 2; }, 5s));
  test::pumpEvents(600ms);
  EXPECT_EQ(rig.received("$X"), 2);
  EXPECT_EQ(rig.log(QStringLiteral("[状态] 检测到 Alarm，发送 $X 解锁")).size(), 2);
}

TEST(GrblRuntimeStreamTest, PauseHoldsAndResumeGoesOnWithoutLosingOrRepeatingALine) {
  RuntimeRig rig(fastMachine());
  const QString program = rasterProgram(1500);
  rig.runtime->startStream(program);
  ASSERT_TRUE(waitUntil([&] { return rig.state().streamDone > 300; }, 20s));
  rig.runtime->pauseStream();
  EXPECT_TRUE(rig.state().paused);
  ASSERT_TRUE(waitUntil([&] { return rig.sim().state() == sim::SimGrblState::hold; }, 2s));
  const sim::SimPoint held = rig.sim().position();
  test::pumpEvents(300ms);
  EXPECT_EQ(rig.sim().position(), held);
  EXPECT_TRUE(rig.state().streaming);
  rig.runtime->resumeStream();
  EXPECT_FALSE(rig.state().paused);
  ASSERT_TRUE(waitUntil([&] { return !rig.state().streaming; }, 30s));
  EXPECT_EQ(rig.state().streamOutcome, StreamOutcome::completed);
  QStringList sent;
  for (const QByteArray& line : rig.sim().receivedLines()) sent << QString::fromLatin1(line);
  EXPECT_EQ(sent, program.split(u'\n', Qt::SkipEmptyParts));
  EXPECT_EQ(rig.log(QStringLiteral("[流式] 暂停")), (QStringList{"[流式] 暂停 (发送 !)"}));
  EXPECT_EQ(rig.log(QStringLiteral("[流式] 恢复")), (QStringList{"[流式] 恢复 (发送 ~)"}));
}

TEST(GrblRuntimeStreamTest, StopResetsTheMachineAndPutsTheLaserOut) {
  RuntimeRig rig(busyMachine());
  rig.runtime->startStream(rasterProgram(2000));
  ASSERT_TRUE(waitUntil(
      [&] { return rig.state().streamDone > 200 && rig.sim().grbl().executor().currentPower() > 0; }, 20s));
  EXPECT_TRUE(rig.runtime->cancelStream());
  EXPECT_FALSE(rig.state().streaming);
  EXPECT_FALSE(rig.state().paused);
  EXPECT_EQ(rig.state().streamOutcome, StreamOutcome::cancelled);
  EXPECT_EQ(rig.sim().grbl().executor().currentPower(), 0);
  const auto received = rig.sim().receivedLines().size();
  test::pumpEvents(500ms);
  // After the reset only the unlock of the alarm it raised may follow.
  for (auto i = received; i < rig.sim().receivedLines().size(); ++i)
    EXPECT_EQ(rig.sim().receivedLines()[i], "$X");
  EXPECT_EQ(rig.log(QStringLiteral("[停止]")), (QStringList{"[停止] 发送软复位 0x18"}));
}

// The holder then goes with the stream still waiting for answers that will never come: its
// coroutine must end with it, not stay suspended (LeakSanitizer would report its frame).
TEST(GrblRuntimeStreamTest, AStopThatCannotBeSentKeepsTheJobAndSaysSo) {
  RuntimeRig rig(fastMachine());
  rig.runtime->startStream(rasterProgram(2000));
  ASSERT_TRUE(waitUntil([&] { return rig.state().streamDone > 100; }, 20s));
  rig.raw->breakLink();
  EXPECT_FALSE(rig.runtime->cancelStream());
  EXPECT_EQ(rig.state().warning, RuntimeWarning::stopNotSent);
  EXPECT_NE(rig.state().streamOutcome, StreamOutcome::cancelled);
  EXPECT_TRUE(rig.log(QStringLiteral("[流式] 已停止")).isEmpty());
}

TEST(GrblRuntimeStreamTest, DetachingDuringAJobHoldsAndResetsTheMachineFirst) {
  RuntimeRig rig(busyMachine());
  rig.runtime->startStream(rasterProgram(2000));
  ASSERT_TRUE(waitUntil(
      [&] { return rig.state().streamDone > 200 && rig.sim().grbl().executor().currentPower() > 0; }, 20s));
  rig.runtime->detach();
  // Detached, nothing running; the job's end stays for the job card, never as completed.
  EXPECT_FALSE(rig.state().attached);
  EXPECT_FALSE(rig.state().streaming);
  EXPECT_NE(rig.state().streamOutcome, StreamOutcome::completed);
  EXPECT_NE(rig.state().streamOutcome, StreamOutcome::none);
  EXPECT_EQ(rig.sim().grbl().executor().currentPower(), 0);
  EXPECT_NE(rig.sim().state(), sim::SimGrblState::run);
  EXPECT_TRUE(rig.raw->hostSent().endsWith(QByteArray("!\x18")));
  const auto received = rig.sim().receivedLines().size();
  test::pumpEvents(300ms);
  EXPECT_EQ(rig.sim().receivedLines().size(), received);
}

TEST(GrblRuntimeStreamTest, ALostLinkNeverEndsAJobAsCompleted) {
  RuntimeRig rig(fastMachine());
  std::vector<GrblRuntimeState> seen;
  const ListenerHandle handle = rig.runtime->listen([&](const GrblRuntimeState& s) { seen.push_back(s); });
  rig.runtime->startStream(rasterProgram(2000));
  ASSERT_TRUE(waitUntil([&] { return rig.state().streamDone > 100; }, 20s));
  rig.raw->breakLink();
  runTask(rig.session->dispose());  // every waiting line fails "disconnected"
  ASSERT_TRUE(waitUntil([&] { return !rig.state().streaming; }, 5s));
  EXPECT_EQ(rig.state().streamOutcome, StreamOutcome::failed);
  EXPECT_EQ(rig.state().streamFailure, QStringLiteral("disconnected"));
  rig.runtime->detach();
  // Detached, and the failure stays on show.
  EXPECT_FALSE(rig.state().attached);
  EXPECT_EQ(rig.state().streamOutcome, StreamOutcome::failed);
  EXPECT_EQ(rig.state().streamFailure, QStringLiteral("disconnected"));
  for (const GrblRuntimeState& s : seen) EXPECT_NE(s.streamOutcome, StreamOutcome::completed);
  EXPECT_TRUE(rig.log(QStringLiteral("[流式] 完成")).isEmpty());
}

// A vector job of a few moves: the controller answers each as soon as it is planned, so every
// line is answered while the head still runs them with the laser on.
const QString kVectorJob = QStringLiteral("G21\nG90\nM4 S800\nG1 X40 Y0 F1200\nG1 X40 Y30\nG1 X0 Y30 S0\n");

TEST(GrblRuntimeStreamTest, AJobIsDoneOnlyOnceTheMachineStandsIdle) {
  RuntimeRig rig(busyMachine());
  struct Seen {
    GrblRuntimeState state;
    sim::SimGrblState machine;
    sim::SimPoint position;
  };
  std::vector<Seen> seen;
  const ListenerHandle handle = rig.runtime->listen([&](const GrblRuntimeState& s) {
    seen.push_back({s, rig.sim().state(), rig.sim().position()});
  });
  rig.runtime->startStream(kVectorJob);
  ASSERT_TRUE(waitUntil([&] { return !rig.state().streaming; }, 30s));
  EXPECT_EQ(rig.state().streamOutcome, StreamOutcome::completed);
  EXPECT_FALSE(rig.state().streamFinishing);

  const auto allAnswered =
      std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.state.streamFinishing; });
  ASSERT_NE(allAnswered, seen.end());
  EXPECT_EQ(allAnswered->state.streamDone, 6);
  EXPECT_TRUE(allAnswered->state.streaming) << "every line answered is not the job done";
  EXPECT_EQ(allAnswered->machine, sim::SimGrblState::run) << "the machine was still moving then";
  const auto done = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return !s.state.streaming; });
  ASSERT_NE(done, seen.end());
  EXPECT_EQ(done->machine, sim::SimGrblState::idle);
  EXPECT_NEAR(done->position.x, 0, 1e-6);
  EXPECT_NEAR(done->position.y, 30, 1e-6);
  for (auto it = allAnswered; it != done; ++it) EXPECT_EQ(it->state.streamOutcome, StreamOutcome::none);
}

TEST(GrblRuntimeStreamTest, AFinishingJobCanStillBeStopped) {
  RuntimeRig rig(busyMachine());
  rig.runtime->startStream(kVectorJob);
  ASSERT_TRUE(waitUntil([&] { return rig.state().streamFinishing; }, 30s));
  ASSERT_EQ(rig.sim().state(), sim::SimGrblState::run);
  EXPECT_TRUE(rig.runtime->cancelStream());
  EXPECT_FALSE(rig.state().streaming);
  EXPECT_FALSE(rig.state().streamFinishing);
  EXPECT_EQ(rig.state().streamOutcome, StreamOutcome::cancelled);
  EXPECT_EQ(rig.sim().grbl().executor().currentPower(), 0);
  test::pumpEvents(300ms);
  EXPECT_EQ(rig.state().streamOutcome, StreamOutcome::cancelled) << "the stopped run never completes";
}

TEST(GrblRuntimeStreamTest, NothingStreamsWithoutASession) {
  GrblRuntimeCubit runtime;
  runtime.startStream(QStringLiteral("G0 X1\n"));
  runtime.pauseStream();
  EXPECT_EQ(runtime.state(), GrblRuntimeState{});
  EXPECT_FALSE(runtime.sendRealtimeSafe("?"));
}

}  // namespace
}  // namespace orbel::test
