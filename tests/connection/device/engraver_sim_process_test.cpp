/*
 * Runs the engraver simulator as a child process and checks three things. Start returns a device
 * path under /dev/, and a fixed link path keeps pointing at the current device across kill and
 * restart. An unknown command-line switch makes start return an empty path, with the complaint on
 * standard error.
 */
#include <gtest/gtest.h>
#include <QFileInfo>

#include "support/engraver_sim_process.h"

namespace orbel::test {
namespace {

TEST(EngraverSimProcess, StartsKillsAndRestartsBehindOneLink) {
  EngraverSimProcess sim;
  const QString first = sim.start({QStringLiteral("--time-scale"), QStringLiteral("0")});
  ASSERT_TRUE(first.startsWith(QLatin1String("/dev/"))) << sim.standardError().toStdString();
  EXPECT_TRUE(sim.isRunning());
  EXPECT_EQ(QFileInfo(sim.linkPath()).symLinkTarget(), first);

  sim.kill();
  EXPECT_FALSE(sim.isRunning());
  EXPECT_TRUE(sim.path().isEmpty());

  const QString second = sim.restart();
  ASSERT_FALSE(second.isEmpty());
  EXPECT_EQ(QFileInfo(sim.linkPath()).symLinkTarget(), second);
}

TEST(EngraverSimProcess, ReportsBadSwitchesOnStandardError) {
  EngraverSimProcess sim;
  EXPECT_TRUE(sim.start({QStringLiteral("--no-such-switch")}).isEmpty());
  EXPECT_FALSE(sim.isRunning());
  EXPECT_TRUE(sim.standardError().contains("unknown switch")) << sim.standardError().toStdString();
}

}  // namespace
}  // namespace orbel::test
