/*
 * Tests the static command builders and readers of MachineControlCommands: number formatting for
 * jog targets, the text of step and continuous jog lines, and reading a jog line back into its
 * travel, feed and mode. Each test checks fixed rows of input against the exact expected output.
 */
#include "features/device/machine_control_commands.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

TEST(MachineControlCommandsTest, JogTargetsAreShortDecimals) {
  // Values round to three decimals, and a magnitude that rounds away, like -0.0004, prints as "0"
  // rather than "-0".
  const std::vector<std::pair<double, QString>> rows = {{10.0, "10"},  {0.5, "0.5"},   {-1.25, "-1.25"},
                                                        {0.0004, "0"}, {-0.0004, "0"}, {123.4567, "123.457"},
                                                        {400, "400"}};
  for (const auto& [value, text] : rows) EXPECT_EQ(MachineControlCommands::jnum(value), text) << value;
}

TEST(MachineControlCommandsTest, BuildsStepAndContinuousJogs) {
  struct Row {
    QString built;
    QString expected;
  };
  using C = MachineControlCommands;
  // A step axis that rounds to zero is left out, and the feed prints as a whole number (1500.4
  // gives F1500). Continuous jogs go to an absolute machine-coordinate end of travel, 0 or the
  // full 400 or 150 passed in.
  const std::vector<Row> rows = {
      {C::jogStep(10, 0, 3000), "$J=G91 X10 F3000"},
      {C::jogStep(0.00005, 0, 1000), "$J=G91 F1000"},
      {C::jogStep(-0.1, 2.5, 1500.4), "$J=G91 X-0.1 Y2.5 F1500"},
      {C::jogContinuous(-1, 0, 2000, 400, 150), "$J=G53 G90 X0 F2000"},
      {C::jogContinuous(1, 1, 3000, 400, 150), "$J=G53 G90 X400 F3000"},
      {C::jogContinuous(0, 1, 2000, 400, 150), "$J=G53 G90 Y150 F2000"},
      {C::jogContinuous(0, 0, 2000, 400, 150), "$J=G53 G90 Y0 F2000"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.built, row.expected);
}

TEST(MachineControlCommandsTest, ReadsTheTravelOfJogLines) {
  using C = MachineControlCommands;
  // The distance is the straight-line length of the step: sqrt(3² + 4²) = 5.
  const auto step = C::jogMove(QStringLiteral("$J=G91 X3 Y-4 F600"));
  ASSERT_TRUE(step);
  EXPECT_DOUBLE_EQ(step->distance, 5);
  EXPECT_DOUBLE_EQ(step->feed, 600);
  EXPECT_FALSE(step->absolute);
  const auto absolute = C::jogMove(QStringLiteral("$J=G90 X5 Y5 F6000"));
  ASSERT_TRUE(absolute);
  EXPECT_TRUE(absolute->absolute);
  EXPECT_FALSE(C::jogMove(QStringLiteral("M4 S0")));
  EXPECT_FALSE(C::jogMove(QStringLiteral("$J=G91 X5")));  // no feed: the controller refuses it
}

}  // namespace
}  // namespace orbel
