#include "sim/gcode_interpreter.h"

#include <gtest/gtest.h>

namespace orbel::sim {
namespace {

struct Interp {
  SimConfig config;
  GrblSettings settings{config};
  GcodeInterpreter gc{settings};

  GcodeAction run(const QByteArray& line) { return gc.execute(cleanGcodeLine(line).text); }
};

TEST(GcodeInterpreter, TracksTheTargetThroughModesAndOffsets) {
  struct Row {
    QByteArray line;
    SimPoint planned;
  };
  const std::vector<Row> rows = {
      {"G0 X10 Y20", {10, 20, 0}},
      {"G91 G0 X1 Y-2", {11, 18, 0}},
      {"X1", {12, 18, 0}},             // the modal G0 drives bare axis words
      {"G90 G92 X0 Y0", {12, 18, 0}},  // the work origin moves, the machine does not
      {"G0 X5", {17, 18, 0}},
      {"G53 G0 X5", {5, 18, 0}},
      {"G92.1", {5, 18, 0}},
      {"G20 G0 X1", {25.4, 18, 0}},
      {"G21 G0 Z-1.5", {25.4, 18, -1.5}},
  };
  Interp in;
  for (const Row& row : rows) {
    const GcodeAction action = in.run(row.line);
    ASSERT_EQ(action.error, 0) << row.line.toStdString();
    EXPECT_EQ(in.gc.plannedPosition(), row.planned) << row.line.toStdString();
  }
}

TEST(GcodeInterpreter, SpindleAndCoolantChangesWaitForThePlanner) {
  Interp in;
  GcodeAction a = in.run("M4 S600");
  EXPECT_TRUE(a.sync);
  EXPECT_EQ(a.spindle, SpindleMode::dynamic);
  EXPECT_DOUBLE_EQ(a.spindleSpeed, 600);
  // In laser mode a new S alone rides on the next move instead of stopping the machine.
  a = in.run("S300");
  EXPECT_FALSE(a.sync);
  a = in.run("G1 X1 F100");
  ASSERT_EQ(a.blocks.size(), 1u);
  EXPECT_EQ(a.blocks[0].power, QList<double>{300});
  EXPECT_EQ(a.blocks[0].spindle, SpindleMode::dynamic);
  a = in.run("M8");
  EXPECT_TRUE(a.sync);
  EXPECT_EQ(a.coolant, 2);
  a = in.run("M2");
  EXPECT_TRUE(a.programEnd);
  EXPECT_EQ(a.spindle, SpindleMode::off);
  EXPECT_EQ(in.gc.parserStateReport(), "[GC:G1 G54 G17 G21 G90 G94 M5 M9 T0 F100 S300]");
}

TEST(GcodeInterpreter, RadiusAndCentreArcsAgree) {
  Interp a;
  Interp b;
  a.run("G0 X0 Y0");
  b.run("G0 X0 Y0");
  const GcodeAction byCentre = a.run("G3 X10 Y10 I10 J0 F500");
  const GcodeAction byRadius = b.run("G3 X10 Y10 R-10 F500");
  ASSERT_EQ(byCentre.error, 0);
  ASSERT_EQ(byRadius.error, 0);
  ASSERT_EQ(byCentre.blocks.size(), byRadius.blocks.size());
  for (std::size_t i = 0; i < byCentre.blocks.size(); ++i) {
    EXPECT_NEAR(byCentre.blocks[i].target.x, byRadius.blocks[i].target.x, 1e-9);
    EXPECT_NEAR(byCentre.blocks[i].target.y, byRadius.blocks[i].target.y, 1e-9);
  }
  // A negative radius asks for the long way: three quarters counter-clockwise around (10,0).
  EXPECT_LT(byCentre.blocks[byCentre.blocks.size() / 2].target.y, 0);
}

TEST(GcodeInterpreter, RefusesBadArcs) {
  struct Row {
    QByteArray line;
    int error;
  };
  const std::vector<Row> rows = {
      {"G2 X10 Y0 F100", 35},      // no centre offsets
      {"G2 I5 F100", 26},          // no axis words
      {"G2 X10 Y0 I3 F100", 33},   // end point not on the circle
      {"G2 X10 Y0 R2 F100", 34},   // radius too small for the chord
      {"G2 X0 Y0 R5 F100", 33},    // radius form needs a distinct end point
      {"G18 G2 X10 I5 F100", 20},  // only the XY plane
  };
  for (const Row& row : rows) {
    Interp in;
    EXPECT_EQ(in.run(row.line).error, row.error) << row.line.toStdString();
    EXPECT_EQ(in.gc.plannedPosition(), SimPoint{}) << row.line.toStdString();
  }
}

TEST(GcodeInterpreter, JogsLeaveTheModalStateAlone) {
  Interp in;
  in.run("G91");
  const GcodeAction jog = in.gc.jog(cleanGcodeLine("G90 X7 Y3 F1000").text);
  ASSERT_EQ(jog.error, 0);
  ASSERT_EQ(jog.blocks.size(), 1u);
  EXPECT_EQ(jog.blocks[0].kind, MotionBlock::Kind::jog);
  EXPECT_EQ(jog.blocks[0].target, (SimPoint{7, 3, 0}));
  in.run("X1");  // still incremental
  EXPECT_EQ(in.gc.plannedPosition(), (SimPoint{8, 3, 0}));
}

}  // namespace
}  // namespace orbel::sim
