/*
 * Drives a simulated GRBL machine through GrblRig and checks its replies, its state, its head
 * position and the burn segments its executor records. line() and send() push bytes in and call
 * service() once. run() and runSeconds() let simulated time pass, and take() drains the collected
 * replies. Each test builds its own rig, booted unless asked otherwise, with the boot output
 * already cleared. Many checks depend on the order of calls: a reply taken before any time passes
 * holds only what the machine answers at once. Replies that wait for planner room or for motion to
 * end appear only after run().
 */
#include "tools/engraver-sim/grbl_test_rig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orbel::sim::test {
namespace {

using Lines = QList<QByteArray>;

// The rows share one rig, so state carries from row to row. "G1 X10" fails with error:22 because
// no feed has been set at that point. A 90-byte line is answered with error:11 and is not counted
// as a violation.
TEST(GrblMachine, AnswersEachCommandLineInOrder) {
  struct Row {
    QByteArray line;
    Lines expected;
  };
  const std::vector<Row> rows = {
      {"", {"ok"}},
      {"$I", {"[VER:1.1h.20190825:]", "[OPT:VL,15,128]", "ok"}},
      {"$G", {"[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]", "ok"}},
      {"$130=300", {"ok"}},
      {"$130=abc", {"error:2"}},
      {"$130=-1", {"error:4"}},
      {"$999=1", {"error:3"}},
      {"$20=1", {"error:10"}},  // soft limits need homing
      {"$H", {"error:5"}},      // homing is off
      {"$FOO", {"error:3"}},
      {"G1 X10", {"error:22"}},  // no feed rate yet
      {"G5 X1", {"error:20"}},
      {"M6", {"error:20"}},
      {"G0 X1 X2", {"error:25"}},
      {"G0 G1 X1", {"error:21"}},
      {"G1 X1 F-5", {"error:4"}},
      {"G0 X1 I5", {"error:36"}},
      {"G4", {"error:28"}},
      {"G0 X1.2.3", {"error:1"}},  // "X1.2", then a point where a letter must be
      {"G0 X$", {"error:2"}},
      {"#1", {"error:1"}},
      {"G0 S1000:500 X1", {"error:20"}},  // the S list belongs to G1 moves only
      {"g0 x1 (comment) ; more", {"ok"}},
      {"G1 X1 F600 S100:200:300", {"ok"}},
      {"$J=X5", {"error:22"}},
      {"$J=G1 X5 F100", {"error:16"}},
      {"$REC/Run", {"error:3"}},  // nothing stored
      {QByteArray(90, 'X'), {"error:11"}},
  };
  GrblRig rig;
  for (const Row& row : rows) {
    rig.line(row.line);
    // A zero-length run handles only events that are already due, so the reply taken next holds
    // just the immediate answer to this row.
    rig.run(SimDuration(0));
    EXPECT_EQ(rig.take(), row.expected) << row.line.toStdString();
    // Ten seconds lets an accepted move such as "G0 X1" finish, and its late output is thrown away
    // so the next row starts idle.
    rig.runSeconds(10);
    rig.take();
  }
  EXPECT_TRUE(rig.violations.isEmpty()) << rig.violations.join('\n').toStdString();
}

// $$ follows a write, so the listing must show the value that was just set, printed as
// "$130=300.000".
TEST(GrblMachine, ListsEverySettingTheProgramReads) {
  GrblRig rig;
  rig.line("$130=300");
  rig.line("$$");
  const Lines out = rig.take();
  ASSERT_EQ(out.back(), "ok");
  for (const char* expected :
       {"$0=10",        "$10=3",        "$12=0.002",    "$25=500.000", "$30=1000",      "$31=0",
        "$32=1",        "$40=0",        "$41=0",        "$42=0",       "$43=0",         "$44=0",
        "$45=1000",     "$46=0",        "$100=80.000",  "$103=80.000", "$110=6000.000", "$120=1000.000",
        "$122=100.000", "$130=300.000", "$131=400.000", "$133=360.000"}) {
    EXPECT_TRUE(out.contains(QByteArray(expected))) << expected;
  }
  EXPECT_EQ(out.size(), 45 + 2);  // 45 settings, the first "ok" and the last
}

// Back-to-back reports take turns: the first adds WCO, the second adds Ov, and the third adds
// neither.
TEST(GrblMachine, StatusReportsCarryWorkOffsetAndOverridesNowAndThen) {
  GrblRig rig;
  rig.send("?");
  rig.send("?");
  rig.send("?");
  EXPECT_EQ(rig.take(), (Lines{"<Idle|MPos:0.000,0.000,0.000|Bf:15,128|FS:0,0|WCO:0.000,0.000,0.000>",
                               "<Idle|MPos:0.000,0.000,0.000|Bf:15,128|FS:0,0|Ov:100,100,100>",
                               "<Idle|MPos:0.000,0.000,0.000|Bf:15,128|FS:0,0>"}));
  // At 600 mm/min, which is 10 mm/s, the head is at X5 after 0.5 s. Bf:14 shows one of the 15
  // planner blocks in use, and FS shows the feed and the S word.
  rig.line("G1 X10 F600 M4 S300");
  rig.runSeconds(0.5);
  rig.take();
  rig.send("?");
  EXPECT_EQ(rig.take(), (Lines{"<Run|MPos:5.000,0.000,0.000|Bf:14,128|FS:600,300>"}));
}

// Each side is 10 mm at 600 mm/min, so it burns for exactly 1 s. The G0 to the corner leaves no
// burn even in M4, so there are exactly four segments. All nine lines are answered within the 10 s
// run.
TEST(GrblMachine, BurnMapOfASquareFollowsTheJob) {
  GrblRig rig;
  for (const char* line : {"G21", "G90", "M4 S500", "G0 X10 Y10", "G1 X20 Y10 F600", "G1 X20 Y20",
                           "G1 X10 Y20", "G1 X10 Y10", "M5"}) {
    rig.line(line);
  }
  rig.runSeconds(10);
  EXPECT_EQ(rig.take().count("ok"), 9);
  const std::vector<BurnSegment>& burns = rig.machine.executor().burns();
  const std::vector<std::pair<SimPoint, SimPoint>> sides = {{{10, 10, 0}, {20, 10, 0}},
                                                            {{20, 10, 0}, {20, 20, 0}},
                                                            {{20, 20, 0}, {10, 20, 0}},
                                                            {{10, 20, 0}, {10, 10, 0}}};
  ASSERT_EQ(burns.size(), sides.size());
  for (std::size_t i = 0; i < sides.size(); ++i) {
    EXPECT_EQ(burns[i].from, sides[i].first) << i;
    EXPECT_EQ(burns[i].to, sides[i].second) << i;
    EXPECT_DOUBLE_EQ(burns[i].power, 500);
    EXPECT_EQ(burns[i].mode, SpindleMode::dynamic);
    EXPECT_DOUBLE_EQ(burns[i].feed, 600);
    EXPECT_EQ(burns[i].duration, std::chrono::seconds(1));
  }
  EXPECT_EQ(rig.machine.position(), (SimPoint{10, 10, 0}));
  EXPECT_EQ(rig.machine.state(), SimGrblState::idle);
}

// Four powers split 0.4 mm into four parts of 0.1 mm each. The part with S0 leaves no segment, so
// three burns remain, with a gap from X0.1 to X0.2.
TEST(GrblMachine, ColonSeparatedPowerSplitsTheMoveIntoEqualParts) {
  GrblRig rig;
  rig.line("M4");
  rig.line("G1 X0.4 F600 S1000:0:500:250");
  rig.runSeconds(1);
  const auto& burns = rig.machine.executor().burns();
  ASSERT_EQ(burns.size(), 3u);
  const std::vector<std::tuple<double, double, double>> expected = {
      {0, 0.1, 1000}, {0.2, 0.3, 500}, {0.3, 0.4, 250}};
  for (std::size_t i = 0; i < burns.size(); ++i) {
    EXPECT_NEAR(burns[i].from.x, std::get<0>(expected[i]), 1e-9);
    EXPECT_NEAR(burns[i].to.x, std::get<1>(expected[i]), 1e-9);
    EXPECT_DOUBLE_EQ(burns[i].power, std::get<2>(expected[i]));
  }
}

// The arc runs from (0,0) to (20,0) around (10,0) with radius 10. Every segment end must lie on
// that circle within 0.01 mm, and the last one must land exactly on the end point.
TEST(GrblMachine, ArcsFollowTheCircleAndRapidsNeverBurn) {
  GrblRig rig;
  rig.line("M3 S100");
  rig.line("G0 X0 Y0");
  rig.line("G2 X20 Y0 I10 J0 F1200");
  rig.line("M5");
  rig.runSeconds(5);
  const auto& burns = rig.machine.executor().burns();
  ASSERT_GT(burns.size(), 10u);
  double highest = 0;
  for (const BurnSegment& b : burns) {
    EXPECT_NEAR(std::hypot(b.to.x - 10, b.to.y), 10, 0.01);
    highest = std::max(highest, b.to.y);
  }
  EXPECT_NEAR(highest, 10, 0.01);  // clockwise from the left goes over the top
  EXPECT_EQ(burns.back().to, (SimPoint{20, 0, 0}));
}

// M3 keeps full power while the head stands still, so the 1.5 s dwell records one spot at (5,5).
// The four oks answer G0, M3, G4 and M5.
TEST(GrblMachine, ConstantPowerBurnsAStandingSpotDuringADwell) {
  GrblRig rig;
  rig.line("G0 X5 Y5");
  rig.runSeconds(1);
  rig.line("M3 S200");
  rig.line("G4 P1.5");
  rig.line("M5");
  rig.runSeconds(3);
  const auto& burns = rig.machine.executor().burns();
  ASSERT_EQ(burns.size(), 1u);
  EXPECT_TRUE(burns[0].isSpot());
  EXPECT_EQ(burns[0].from, (SimPoint{5, 5, 0}));
  EXPECT_EQ(burns[0].duration, std::chrono::milliseconds(1500));
  EXPECT_EQ(rig.take(), (Lines{"ok", "ok", "ok", "ok"}));
}

// Seventeen lines fit in the 128-byte receive buffer. "G1 F600" has no axis words and gets an ok.
// Fifteen of the sixteen moves fill the planner, so Bf:0, and the last move stays unanswered. The
// first 1 mm move takes 0.1 s at 10 mm/s, and its end frees the slot that answers the last move.
TEST(GrblMachine, AnswersOnlyAsTheFifteenBlockPlannerMakesRoom) {
  GrblRig rig;
  QByteArray lines = "G1 F600\n";
  for (int i = 1; i <= 16; ++i) lines += "G1 X" + QByteArray::number(i) + '\n';
  ASSERT_LT(lines.size(), 128);
  rig.send(lines);
  EXPECT_EQ(rig.take().count("ok"), 1 + 15);
  rig.send("?");
  EXPECT_TRUE(rig.take().front().contains("|Bf:0,"));
  rig.run(std::chrono::milliseconds(100));  // the first millimetre is done
  EXPECT_EQ(rig.take().count("ok"), 1);
  EXPECT_TRUE(rig.violations.isEmpty());
}

// 128 bytes with no newline fill the receive buffer exactly, so Bf reports 0 bytes free. The
// realtime "?" does not use that space, but one more ordinary byte is a violation.
TEST(GrblMachine, BytesBeyondTheReceiveBufferAreAViolation) {
  GrblRig rig;
  rig.send(QByteArray(128, 'G'));
  EXPECT_TRUE(rig.violations.isEmpty());
  rig.send("?");
  EXPECT_TRUE(rig.take().front().contains("|Bf:15,0|"));
  rig.send("G");
  ASSERT_EQ(rig.violations.size(), 1);
  EXPECT_TRUE(rig.violations.front().contains("receive buffer overflow"));
}

// A hold stops the head at once at X5, where it stays for the next 2 s. Resuming for 0.25 s at 10
// mm/s reaches X7.5. A reset during motion then raises ALARM:3 and keeps that position.
TEST(GrblMachine, HoldResumeAndResetActAtOnce) {
  GrblRig rig;
  rig.line("G1 X10 F600");
  rig.runSeconds(0.5);
  rig.send("!");
  rig.runSeconds(2);
  EXPECT_EQ(rig.machine.state(), SimGrblState::hold);
  EXPECT_DOUBLE_EQ(rig.machine.position().x, 5);
  rig.take();
  rig.send("?");
  EXPECT_TRUE(rig.take().front().startsWith("<Hold:0|MPos:5.000,"));
  rig.send("~");
  rig.runSeconds(0.25);
  EXPECT_EQ(rig.machine.state(), SimGrblState::run);
  rig.send(QByteArray(1, '\x18'));
  // While alarmed, G-code is refused with error:9. $X answers with the unlock message and its own
  // ok, and the next G0 is accepted.
  EXPECT_EQ(rig.take(), (Lines{"ALARM:3", "Grbl 1.1h ['$' for help]", "[MSG:'$H'|'$X' to unlock]"}));
  EXPECT_EQ(rig.machine.state(), SimGrblState::alarm);
  EXPECT_DOUBLE_EQ(rig.machine.position().x, 7.5);
  rig.line("G0 X0");
  rig.line("$X");
  rig.line("G0 X0");
  EXPECT_EQ(rig.take(), (Lines{"error:9", "[MSG:Caution: Unlocked]", "ok", "ok"}));
}

// A reset with no motion in progress gives only the banner, with no alarm and no loss of position.
TEST(GrblMachine, ResetWhileIdleKeepsThePosition) {
  GrblRig rig;
  rig.line("G0 X3");
  rig.runSeconds(1);
  rig.take();
  rig.send(QByteArray(1, '\x18'));
  EXPECT_EQ(rig.take(), (Lines{"Grbl 1.1h ['$' for help]"}));
  EXPECT_EQ(rig.machine.state(), SimGrblState::idle);
  EXPECT_DOUBLE_EQ(rig.machine.position().x, 3);
}

// boot=false delays the boot so that its output can be checked. While locked, G-code gets error:9
// and a jog gets error:8. Homing from (30,40) travels hypot(30,40) = 50 mm, which takes 6 s, so
// the ok arrives only after the 1 s plus 5.5 s runs.
TEST(GrblMachine, HomingRequiredStartsLockedAndHomesToTheOrigin) {
  SimConfig config;
  config.homingRequired = true;
  GrblRig rig(config, false);
  rig.machine.boot();
  EXPECT_EQ(rig.take(), (Lines{"Grbl 1.1h ['$' for help]", "[MSG:'$H'|'$X' to unlock]"}));
  EXPECT_EQ(rig.machine.state(), SimGrblState::alarm);
  rig.line("G0 X1");
  rig.line("$J=G91 X1 F100");
  EXPECT_EQ(rig.take(), (Lines{"error:9", "error:8"}));
  rig.line("$X");
  rig.line("G0 X30 Y40");
  rig.runSeconds(2);
  rig.take();
  rig.line("$H");
  EXPECT_TRUE(rig.take().isEmpty());  // answered when the cycle ends
  rig.runSeconds(1);
  EXPECT_EQ(rig.machine.state(), SimGrblState::home);
  rig.runSeconds(5.5);  // 50 mm at the 500 mm/min seek rate
  EXPECT_EQ(rig.take(), (Lines{"ok"}));
  EXPECT_EQ(rig.machine.state(), SimGrblState::idle);
  EXPECT_EQ(rig.machine.position(), (SimPoint{}));
}

// The jog runs at 10 mm/s, so it reaches X5 after 0.5 s. Jog cancel (0x85) brakes over v²/2a =
// 100/2000 = 0.05 mm, so the head stops at 5.05 rather than at the jog's target of 10. The next
// incremental jog therefore ends at 6.05.
TEST(GrblMachine, JogRunsUntilCancelledAndBrakesBeforeItStops) {
  GrblRig rig;
  rig.line("$J=G91 X10 F600");
  EXPECT_EQ(rig.take(), (Lines{"ok"}));
  rig.runSeconds(0.5);
  EXPECT_EQ(rig.machine.state(), SimGrblState::jog);
  rig.line("G0 X0");
  EXPECT_EQ(rig.take(), (Lines{"error:9"}));  // no G-code while jogging
  rig.send(QByteArray(1, '\x85'));
  // 10 mm/s at 1000 mm/s²: 10 ms and 0.05 mm of braking, still in Jog.
  EXPECT_EQ(rig.machine.state(), SimGrblState::jog);
  rig.line("G0 X0");
  EXPECT_EQ(rig.take(), (Lines{"error:9"}));
  rig.run(std::chrono::milliseconds(10));
  EXPECT_EQ(rig.machine.state(), SimGrblState::idle);
  rig.runSeconds(1);
  EXPECT_NEAR(rig.machine.position().x, 5.05, 1e-9);
  // The parser continues from where the head stopped.
  rig.line("$J=G91 X1 F600");
  rig.runSeconds(1);
  EXPECT_NEAR(rig.machine.position().x, 6.05, 1e-9);
  // Machine coordinates, absolute, regardless of the parser's distance mode.
  rig.line("G91");
  rig.line("$J=G53 G90 X20 F3000");
  rig.runSeconds(1);
  EXPECT_DOUBLE_EQ(rig.machine.position().x, 20);
  EXPECT_TRUE(rig.machine.executor().burns().empty());
}

// A framing run's weak beam: GRBL keeps the spindle state modal through jogs, refuses G-code while
// a jog moves or brakes, and switches the spindle only once planned motion has finished.
TEST(GrblMachine, BeamOffIsRefusedUntilTheJogHasEnded) {
  // The jog covers 30 mm in 3 s. At 2.5 s it is still running with S10, and M4 S0 is refused both
  // times. After it ends, M3 still holds power 10 until M4 S0 is accepted. The return jog burns
  // nothing, so the last burn ends at X30.
  GrblRig rig;
  rig.line("M3 S10");
  rig.line("$J=G91 X30 F600");
  rig.line("M4 S0");
  EXPECT_EQ(rig.take(), (Lines{"ok", "ok", "error:9"}));
  rig.runSeconds(2.5);
  rig.line("M4 S0");
  rig.send("?");
  const Lines moving = rig.take();
  ASSERT_EQ(moving.size(), 2);
  EXPECT_EQ(moving[0], "error:9");
  EXPECT_TRUE(moving[1].startsWith("<Jog|")) << moving[1].toStdString();
  EXPECT_TRUE(moving[1].contains("|FS:600,10|")) << moving[1].toStdString();
  EXPECT_GT(rig.machine.executor().currentPower(), 0);
  rig.runSeconds(1);  // the jog has ended: the beam still burns in constant-power mode
  EXPECT_EQ(rig.machine.state(), SimGrblState::idle);
  EXPECT_EQ(rig.machine.executor().currentPower(), 10);
  rig.line("M4 S0");
  EXPECT_EQ(rig.take(), (Lines{"ok"}));
  EXPECT_EQ(rig.machine.executor().currentPower(), 0);
  rig.line("$J=G91 X-30 F600");
  rig.runSeconds(4);
  EXPECT_EQ(rig.machine.executor().currentPower(), 0);
  const auto& burns = rig.machine.executor().burns();
  ASSERT_FALSE(burns.empty());
  EXPECT_DOUBLE_EQ(burns.back().to.x, 30);  // only while the beam was on
}

// The G1 takes 1 s. M5 and M3 wait for it, so only two oks arrive at 0.1 s and the third comes
// after the move. M4 with a new S, or a bare S, is answered at once while M4 is active, and
// nothing arrives later.
TEST(GrblMachine, SpindleChangesWaitForPlannedMotionExceptLaserPowerChanges) {
  struct Row {
    QByteArray change;
    bool waits;
  };
  const std::vector<Row> rows = {{"M5", true}, {"M3", true}, {"M4 S500", false}, {"S800", false}};
  for (const Row& row : rows) {
    GrblRig rig;
    rig.line("M4 S100");
    rig.line("G1 X10 F600");
    rig.line(row.change);
    rig.runSeconds(0.1);
    const Lines early = rig.take();
    EXPECT_EQ(early.size(), row.waits ? 2 : 3) << row.change.toStdString();
    rig.runSeconds(1);
    EXPECT_EQ(rig.take().size(), row.waits ? 1 : 0) << row.change.toStdString();
  }
}

// In this config X400 is the edge of the travel and X401 lies beyond it, so the second jog gets
// error:15. A G0 to X-1 locks the machine with ALARM:2. In that alarm both "?" and $X go
// unanswered. After the reset the machine is still alarmed and asks for $H or $X.
TEST(GrblMachine, SoftLimitsRefuseJogsAndLockOnMovesOutsideTheTravel) {
  SimConfig config;
  config.softLimits = true;
  GrblRig rig(config);
  rig.line("$X");
  rig.line("$J=G53 G90 X401 F3000");
  rig.line("$J=G53 G90 X400 F3000");
  EXPECT_EQ(rig.take(), (Lines{"[MSG:Caution: Unlocked]", "ok", "error:15", "ok"}));
  rig.runSeconds(10);
  rig.line("G0 X-1");
  EXPECT_EQ(rig.take(), (Lines{"ALARM:2", "[MSG:Reset to continue]"}));
  rig.send("?");
  rig.line("$X");
  EXPECT_TRUE(rig.take().isEmpty());  // waits for a reset and nothing else
  rig.send(QByteArray(1, '\x18'));
  EXPECT_EQ(rig.take(), (Lines{"Grbl 1.1h ['$' for help]", "[MSG:'$H'|'$X' to unlock]"}));
  EXPECT_EQ(rig.machine.state(), SimGrblState::alarm);
}

// Lines are counted from 1, so the second line gets the injected error:9. It is still recorded as
// received.
TEST(GrblMachine, InjectedErrorAnswersTheChosenLine) {
  SimConfig config;
  config.faults.errorLine = 2;
  config.faults.errorCode = 9;
  GrblRig rig(config);
  rig.line("G21");
  rig.line("G90");
  rig.line("G91");
  EXPECT_EQ(rig.take(), (Lines{"ok", "error:9", "ok"}));
  EXPECT_EQ(rig.machine.receivedLines(), (Lines{"G21", "G90", "G91"}));
}

// The byte sits in a comment, so the line is still accepted, but the violation names the byte.
TEST(GrblMachine, NonAsciiBytesInALineAreAViolation) {
  GrblRig rig;
  rig.send("G0 X1 ;\xE4\n");
  EXPECT_EQ(rig.take(), (Lines{"ok"}));
  ASSERT_EQ(rig.violations.size(), 1);
  EXPECT_TRUE(rig.violations.front().contains("0xE4"));
}

TEST(GrblMachine, StoredJobRunsWithWorkProgress) {
  GrblRig rig;
  const QByteArray storage = "xxxxG1 X10 F600 M4 S100\nG1 X0\n";
  // The job reads the storage from offset 4, which skips the four-byte prefix, and spans 20 + 6 =
  // 26 bytes. It starts only on the service() call that follows.
  rig.machine.startJob(&storage, 4, storage.size() - 4, {});
  rig.machine.service();
  EXPECT_EQ(rig.machine.state(), SimGrblState::run);
  rig.runSeconds(1.5);
  EXPECT_EQ(rig.machine.runner().state(), JobRunner::State::playing);
  // The first line, "G1 X10 F600 M4 S100" with its newline, is 20 bytes. It finished at 1 s,
  // before the hold. The rest of the second move needs the final second.
  EXPECT_EQ(rig.machine.runner().done(), 20);  // the first line has run
  rig.send("!");
  rig.runSeconds(3);
  EXPECT_EQ(rig.machine.runner().state(), JobRunner::State::hold);
  rig.send("~");
  rig.runSeconds(1);
  EXPECT_EQ(rig.machine.runner().state(), JobRunner::State::finished);
  EXPECT_EQ(rig.machine.runner().done(), rig.machine.runner().total());
  double burnt = 0;
  for (const BurnSegment& b : rig.machine.executor().burns()) burnt += std::fabs(b.to.x - b.from.x);
  EXPECT_DOUBLE_EQ(burnt, 20);
  EXPECT_TRUE(rig.take().isEmpty());  // the job's lines are not answered to the host
  EXPECT_TRUE(rig.violations.isEmpty());
}

}  // namespace
}  // namespace orbel::sim::test
