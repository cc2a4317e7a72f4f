#include <gtest/gtest.h>

#include <QByteArray>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "sim/engraver_sim.h"

// The simulator's acceleration model on moves whose timing is known in closed form (X and Y at
// 1000 mm/s², 6000 mm/min): what the job time estimate is checked against must itself be right.
namespace orbel::sim::test {
namespace {

EngraverSim makeAccelerating() {
  SimConfig config;
  config.modelCode.reset();
  config.acceleration = true;
  return EngraverSim(config);
}

// Simulated seconds from sending the lines until the machine is idle again.
double runSeconds(EngraverSim& sim, const QByteArray& program) {
  sim.advance(std::chrono::milliseconds(10));
  sim.takeOutput();
  const auto start = sim.now();
  sim.write(program);
  for (int guard = 0; guard < 1'000'000 && sim.state() != SimGrblState::idle; ++guard) {
    const auto next = sim.nextEventIn();
    sim.advance(next ? std::max(*next, SimDuration(1)) : SimDuration(1000));
  }
  return std::chrono::duration<double>(sim.now() - start).count();
}

TEST(MotionAcceleration, MovesRampUpCruiseAndBrakeAtTheAxesAcceleration) {
  const double diagonal = [] {
    const double v = 100 * std::sqrt(2.0), a = 1000 * std::sqrt(2.0), l = 100 * std::sqrt(2.0);
    return 2 * v / a + (l - v * v / a) / v;
  }();
  const double s = std::sqrt(0.5);
  const double corner = std::sqrt(1000 * std::sqrt(2.0) * 0.01 * s / (1 - s));
  const double leg = 0.05 + (50 - corner) / 1000 + (50 - 1.25 - (2500 - corner * corner) / 2000) / 50;
  struct Row {
    const char* name;
    QByteArray program;
    double seconds;
  };
  const std::vector<Row> rows = {
      {"one long move", "G1 X300 F3000\n", 0.1 + 297.5 / 50},
      {"split in two, no stop between", "G1 X150 F3000\nG1 X300\n", 0.1 + 297.5 / 50},
      {"reversing stops", "G1 X150 F3000\nG1 X0\n", 2 * (0.1 + 147.5 / 50)},
      {"a short move never reaches its feed", "G1 X1 F6000\n", 2 * std::sqrt(1000.0) / 1000},
      {"a rapid diagonal", "G0 X100 Y100\n", diagonal},
      {"a right angle at the junction speed", "G1 X50 F3000\nG1 Y50\n", 2 * leg},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EngraverSim sim = makeAccelerating();
    // Within the microsecond each block's end is rounded up to.
    EXPECT_NEAR(runSeconds(sim, row.program), row.seconds, 1e-5);
    EXPECT_TRUE(sim.violations().empty());
  }
}

TEST(MotionAcceleration, ReportsTheSpeedAndPositionOnTheRamp) {
  EngraverSim sim = makeAccelerating();
  sim.advance(std::chrono::milliseconds(10));
  sim.takeOutput();
  sim.write("G1 X300 F3000\n");
  sim.advance(std::chrono::milliseconds(25));  // half way up to 50 mm/s
  EXPECT_NEAR(sim.position().x, 0.5 * 1000 * 0.025 * 0.025, 1e-3);
  sim.takeOutput();
  sim.write("?");
  sim.advance(std::chrono::microseconds(1));
  EXPECT_TRUE(sim.takeOutput().contains("|FS:1500,")) << "25 mm/s";
  sim.advance(std::chrono::milliseconds(1000));  // cruising
  EXPECT_NEAR(sim.position().x, 1.25 + 50 * 0.975, 1e-3);

  // Without the model the same move runs at its feed from start to end.
  SimConfig plain;
  plain.modelCode.reset();
  EngraverSim flat(plain);
  EXPECT_NEAR(runSeconds(flat, "G1 X300 F3000\n"), 6.0, 1e-5);
}

}  // namespace
}  // namespace orbel::sim::test
