/*
 * Drives GrblRuntimeCubit against a simulated engraver through RuntimeRig, covering framing runs
 * (a jog preview tracing a frame with a weak beam), jog cancel, homing, settings and the console.
 * Assertions read the simulator's own state, the bytes the host sent and received, and the app
 * log, so each test checks what the machine did as well as what was logged. frameLines builds the
 * framing program, and linesSentSince strips realtime bytes from what the host sent.
 */
#include <gtest/gtest.h>

#include "core/async/detached.h"
#include "features/device/runtime_rig.h"
#include "sim/grbl_machine.h"
#include "sim/grbl_settings.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

// A 20 × 10 mm frame at (5, 5) traced clockwise at 1 % power, from the origin.
QStringList frameLines(int feed, int loops = 1) {
  // One loop gives 7 lines: beam on, move to the corner, four sides, beam off; each extra loop
  // adds four side lines.
  const QString f = QStringLiteral(" F%1").arg(feed);
  QStringList lines = {"M3 S10", "$J=G90 X5 Y5" + f};
  for (int i = 0; i < loops; ++i) {
    lines << "$J=G91 Y10" + f << "$J=G91 X20" + f << "$J=G91 Y-10" + f << "$J=G91 X-20" + f;
  }
  return lines << "M4 S0";
}

// What the host sent from `from` on, without status requests and jog cancels.
QByteArray linesSentSince(RuntimeRig& rig, qsizetype from) {
  QByteArray sent = rig.raw->hostSent().mid(from);
  // ? asks for status and 0x85 cancels a jog; both are single realtime bytes without a newline, so
  // removing them leaves only whole lines.
  sent.replace("?", "");
  sent.replace("\x85", "");
  return sent;
}

double laserPower(RuntimeRig& rig) {
  return rig.sim().grbl().executor().currentPower();
}

// The beam-off line must wait until every jog has ended, so it is accepted on its first send and
// the machine ends idle with zero power.
TEST(GrblRuntimeFramingTest, TheBeamGoesOffOnlyOnceTheLastJogHasEnded) {
  RuntimeRig rig;
  runTask(rig.runtime->startJogPreview(frameLines(1200)), 30s);
  EXPECT_FALSE(rig.state().jogPreviewing);
  EXPECT_EQ(rig.sim().state(), sim::SimGrblState::idle);
  EXPECT_EQ(laserPower(rig), 0);
  EXPECT_EQ(rig.sim().grbl().interpreter().spindleSpeed(), 0);
  // Sent once and accepted: never refused while the head was still jogging.
  EXPECT_EQ(rig.received("M4 S0"), 1);
  EXPECT_FALSE(rig.raw->hostReceived().contains("error"));
  // The frame was traced with the weak beam.
  double burnt = 0;
  for (const sim::BurnSegment& burn : rig.sim().burnMap()) {
    EXPECT_DOUBLE_EQ(burn.power, 10);
    burnt += std::hypot(burn.to.x - burn.from.x, burn.to.y - burn.from.y);
  }
  // Burnt length is the diagonal from the origin to (5, 5), 5√2 ≈ 7.07, plus the perimeter 20 + 10
  // + 20 + 10 = 60.
  EXPECT_NEAR(burnt, 5 * std::sqrt(2.0) + 60, 1e-6);
  EXPECT_EQ(rig.log(QStringLiteral("[位置预览]")),
            (QStringList{"[位置预览] 发送 7 条点动命令", "[位置预览] 完成"}));
  EXPECT_EQ(rig.state().warning, RuntimeWarning::none);
}

TEST(GrblRuntimeFramingTest, AStopPutsTheBeamOutWhereverTheRunIs) {
  struct Row {
    const char* when;
    int loops;
    std::function<bool(RuntimeRig&)> reached;
  };
  const std::vector<Row> rows = {
      // Still sending: more jogs than the controller's planner holds.
      {"in the middle", 6, [](RuntimeRig& rig) { return rig.sim().position().y > 8; }},
      // Every jog is planned and answered; the head is on its last side.
      {"right at the end", 1,
       [](RuntimeRig& rig) {
         return rig.sim().state() == sim::SimGrblState::jog && rig.sim().position().y < 5.5 &&
                rig.sim().position().x > 6 && rig.sim().position().x < 24;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.when);
    RuntimeRig rig;
    const QStringList lines = frameLines(1200, row.loops);
    runDetached(rig.runtime->startJogPreview(lines));
    // The preview runs detached so the test can stop it once the row's point is reached.
    ASSERT_TRUE(waitUntil([&] { return row.reached(rig); }, 20s));
    if (row.loops > 1) {
      // With six loops, fewer lines than all but one have reached the machine, so the stop lands
      // while jogs are still being sent.
      EXPECT_LT(rig.sim().receivedLines().size(), lines.size() - 1);
    }
    // Bytes sent before the stop are cut off, so the check sees only what stopping sent: after the
    // jog cancel is dropped, just the beam-off line.
    const qsizetype sentBefore = rig.raw->hostSent().size();
    runTask(rig.runtime->stopJogPreview(), 20s);
    EXPECT_FALSE(rig.state().jogPreviewing);
    EXPECT_EQ(laserPower(rig), 0);
    EXPECT_NE(rig.sim().state(), sim::SimGrblState::jog);
    EXPECT_EQ(linesSentSince(rig, sentBefore), "M4 S0\n");
    EXPECT_FALSE(rig.raw->hostReceived().contains("error"));
    // Events are pumped for a while so a late completion would have had time to be logged.
    test::pumpEvents(100ms);
    EXPECT_TRUE(rig.log(QStringLiteral("[位置预览] 完成")).isEmpty());
    EXPECT_EQ(rig.log(QStringLiteral("[位置预览] 停止")), (QStringList{"[位置预览] 停止（0x85 + M4 S0）"}));
    EXPECT_EQ(rig.state().warning, RuntimeWarning::none);
  }
}

TEST(GrblRuntimeFramingTest, ARefusedBeamOffIsRetriedOnce) {
  sim::SimConfig config;
  config.faults.errorLine = 7;  // the beam-off line, and the retry is line 8 ...
  config.faults.errorCode = 9;
  RuntimeRig rig(config);
  runTask(rig.runtime->startJogPreview(frameLines(3000)), 30s);
  // ... which the machine accepts: one retry after the next report is enough.
  EXPECT_EQ(rig.received("M4 S0"), 2);
  EXPECT_EQ(laserPower(rig), 0);
  EXPECT_EQ(rig.state().warning, RuntimeWarning::none);
  // Completion is still logged exactly once despite the refusal.
  EXPECT_EQ(rig.log(QStringLiteral("[位置预览] 完成")).size(), 1);
}

// With homing required, a soft reset during a move locks the machine again. The framing run never
// unlocks it, so both beam-off sends are refused, and the runtime raises beamMayBeOn instead of
// logging completion.
TEST(GrblRuntimeFramingTest, ABeamOffRefusedTwiceLeavesAWarningAndNoCompletion) {
  sim::SimConfig config;
  config.homingRequired = true;
  RuntimeRig rig(config);
  // Waits for the machine to reach idle before locking it again.
  ASSERT_TRUE(waitUntil([&] { return rig.sim().state() == sim::SimGrblState::idle; }, 5s));
  // Locked again by a reset while moving; a framing run never unlocks it.
  rig.sim().write("G1 X50 F600\n");
  test::pumpEvents(50ms);
  // 0x18 is GRBL's soft reset, sent while the G1 move is running.
  rig.sim().write(QByteArray(1, '\x18'));
  runTask(rig.runtime->startJogPreview({"$J=G91 X1 F600", "M4 S0"}), 30s);
  EXPECT_EQ(rig.state().warning, RuntimeWarning::beamMayBeOn);
  EXPECT_TRUE(rig.log(QStringLiteral("[位置预览] 完成")).isEmpty());
  EXPECT_EQ(rig.log(QStringLiteral("激光可能仍在发光")).size(), 1);
  // Dismissing clears the warning without touching the machine.
  rig.runtime->dismissWarning();
  EXPECT_EQ(rig.state().warning, RuntimeWarning::none);
}

// A continuous +X jog at 3000 is sent as one absolute machine-coordinate jog to the 150 travel
// limit. The cancel then sends G4P0, a zero dwell that the test expects to complete only once the
// machine stands, leaving it idle short of 150.
TEST(GrblRuntimeControlTest, JogCancelDwellsOnlyOnceTheMachineStands) {
  RuntimeRig rig;
  // The coroutine runs detached so the test keeps control while the jog is under way.
  runDetached([](GrblRuntimeCubit& runtime) -> QCoro::Task<void> {
    co_await runtime.jogContinuous(1, 0, 3000);
  }(*rig.runtime));
  ASSERT_TRUE(waitUntil([&] { return rig.sim().position().x > 20; }, 10s));
  runTask(rig.runtime->cancelJog(), 10s);
  EXPECT_EQ(rig.received("$J=G53 G90 X150 F3000"), 1);  // the session's default travel
  EXPECT_EQ(rig.received("G4P0"), 1);
  EXPECT_FALSE(rig.raw->hostReceived().contains("error"));
  EXPECT_EQ(rig.sim().state(), sim::SimGrblState::idle);
  EXPECT_LT(rig.sim().position().x, 150);
}

// The homing result is written into homed, which lives until the test ends; a jog cancel resolves
// the waiting homing as failed with the cancel's reason and still sends one dwell.
TEST(GrblRuntimeControlTest, JogCancelFailsAWaitingHoming) {
  sim::SimConfig config;
  config.homingRequired = true;
  RuntimeRig rig(config);
  std::optional<GrblCommandResult> homed;
  runDetached([](GrblRuntimeCubit& runtime, std::optional<GrblCommandResult>& out) -> QCoro::Task<void> {
    out = co_await runtime.home();
  }(*rig.runtime, homed));
  ASSERT_TRUE(waitUntil([&] { return rig.received("$H") == 1; }, 5s));
  runTask(rig.runtime->cancelJog(), 10s);
  ASSERT_TRUE(waitUntil([&] { return homed.has_value(); }, 5s));
  EXPECT_EQ(*homed, (GrblCommandResult{false, QStringLiteral("manual jog cancel"), {}}));
  EXPECT_EQ(rig.received("G4P0"), 1);
}

// With homing required, the test waits until the machine has received $X once before any command.
TEST(GrblRuntimeControlTest, JogsHomingAndSettingsActOnTheMachine) {
  sim::SimConfig config;
  config.homingRequired = true;
  config.timeScale = 0.05;
  RuntimeRig rig(config);
  ASSERT_TRUE(waitUntil([&] { return rig.received("$X") == 1; }, 5s));
  // A step jog is relative, so from the origin it lands at (10, 5) and is logged as one G91 jog
  // line.
  EXPECT_TRUE(runTask(rig.runtime->jogStep(10, 5, 3000)).ok);
  ASSERT_TRUE(waitUntil([&] { return rig.sim().state() == sim::SimGrblState::idle; }, 5s));
  EXPECT_EQ(rig.sim().position(), (sim::SimPoint{10, 5, 0}));
  EXPECT_TRUE(runTask(rig.runtime->home(), 20s).ok);
  EXPECT_EQ(rig.sim().position(), (sim::SimPoint{}));
  // $130 sets the X travel, and reading $$ returns it in the machine's three-decimal form,
  // 400.000.
  EXPECT_TRUE(runTask(rig.runtime->writeConfigEntry(130, QStringLiteral("400"))).ok);
  EXPECT_EQ(rig.sim().grbl().settings().travelX(), 400);
  const GrblConfig read = runTask(rig.runtime->readConfig());
  ASSERT_TRUE(read[130].has_value());
  EXPECT_EQ(read[130]->value, QStringLiteral("400.000"));
  // An invalid value sent through the console reaches the machine and comes back as a failed
  // result whose error text starts with error:.
  const GrblCommandResult refused = runTask(rig.runtime->sendConsole(QStringLiteral("$130=abc")));
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.error->startsWith(QStringLiteral("error:")));
  EXPECT_EQ(rig.log(QStringLiteral("[手动点动]")), (QStringList{"[手动点动] $J=G91 X10 Y5 F3000"}));
  EXPECT_EQ(rig.log(QStringLiteral("[配置]")),
            (QStringList{"[配置] 写入 $130=400", "[配置] 读取 $$",
                         QStringLiteral("[配置] 读取到 %1 项").arg(read.entries().size())}));
  EXPECT_EQ(rig.log(QStringLiteral("[归位]")), (QStringList{"[归位] 发送 $H"}));
}

// Without attach, each command either returns the same failed result or does nothing, and the
// state stays equal to a default one.
TEST(GrblRuntimeControlTest, WithoutASessionCommandsFailAtOnce) {
  GrblRuntimeCubit runtime;
  const GrblCommandResult notConnected{false, QStringLiteral("设备未连接"), {}};
  EXPECT_EQ(runTask(runtime.jogStep(1, 0, 100)), notConnected);
  EXPECT_EQ(runTask(runtime.jogContinuous(1, 0, 100)), notConnected);
  EXPECT_EQ(runTask(runtime.home()), notConnected);
  EXPECT_FALSE(runtime.softReset());
  runTask(runtime.cancelJog());
  runTask(runtime.startJogPreview({"M3 S10"}));
  runTask(runtime.stopJogPreview());
  EXPECT_EQ(runtime.state(), GrblRuntimeState{});
}

}  // namespace
}  // namespace orbel::test
