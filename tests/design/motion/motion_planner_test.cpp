#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "design/motion/job_time_estimator.h"
#include "design/motion/motion_planner.h"

// The planner's times on programs whose answer is known in closed form (X and Y at 1000 mm/s²).
namespace orbel {
namespace {

std::string steps(int count, double step, int feed) {
  std::string p = "G1 F" + std::to_string(feed) + "\n";
  for (int i = 1; i <= count; ++i) p += "G1 X" + std::to_string(i * step) + "\n";
  return p;
}

TEST(MotionPlanner, TimesMovesWithTheirAccelerationAndLookAhead) {
  struct Row {
    const char* name;
    std::string program;
    double seconds;
    double tolerance;
  };
  const std::vector<Row> rows = {
      // 50 mm/s reached after 1.25 mm; 2 × 0.05 s of ramps and 297.5 mm at 50 mm/s.
      {"one long move", "G1 X300 F3000", 0.1 + 297.5 / 50, 1e-9},
      {"split in two, no stop between", "G1 X150 F3000\nG1 X300", 0.1 + 297.5 / 50, 1e-9},
      {"reversing stops", "G1 X150 F3000\nG1 X0", 2 * (0.1 + 147.5 / 50), 1e-9},
      // Too short to reach 100 mm/s: peak sqrt(a·L) = 31.62 mm/s, up and down.
      {"a short move", "G1 X1 F6000", 2 * std::sqrt(1000.0) / 1000, 1e-9},
      // The diagonal is bounded by X's rate: 6000 mm/min on X is 8485 mm/min along 45°.
      {"a rapid diagonal", "G0 X100 Y100",
       [] {
         const double v = 100 * std::sqrt(2.0), a = 1000 * std::sqrt(2.0), l = 100 * std::sqrt(2.0);
         return 2 * v / a + (l - v * v / a) / v;
       }(),
       1e-9},
      {"a dwell", "G4 P2.5", 2.5, 1e-12},
      // 0.1 mm steps at 100 mm/s: the 15-block look-ahead (1.4 mm behind the running block) holds
      // every junction at v = sqrt(2·1000·1.4) = 52.9 mm/s; within a step the head gains and sheds
      // a little (peak sqrt(v² + a·0.1)). Plus v/a for the ramps at both ends: 0.615 s, not 0.3 s.
      {"look-ahead caps short steps", steps(300, 0.1, 6000),
       300 * 2 * (std::sqrt(2900.0) - std::sqrt(2800.0)) / 1000 + std::sqrt(2800.0) / 1000, 0.003},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const JobEstimate e = estimateJobTime(row.program, MotionProfile::makerDefault());
    EXPECT_NEAR(e.seconds, row.seconds, row.tolerance * std::max(1.0, row.seconds));
  }
}

TEST(MotionPlanner, CornersTakeTheJunctionSpeed) {
  // A right angle with $11 = 0.01: the corner speed is sqrt(a·δ·sin(θ/2)/(1 − sin(θ/2))) with the
  // acceleration along the bend, 1000·√2. Wider deviation, faster corner; a reversal stops.
  const auto corner = [](double deviation, const char* second) {
    MotionProfile p = MotionProfile::makerDefault();
    p.junctionDeviationMm = deviation;
    return estimateJobTime(std::string("G1 X50 F3000\n") + second, p).seconds;
  };
  const double straight = corner(0.01, "G1 X100");
  const double tight = corner(0.01, "G1 X50 Y50");
  const double wide = corner(0.1, "G1 X50 Y50");
  const double back = corner(0.01, "G1 X0");
  EXPECT_LT(straight, wide);
  EXPECT_LT(wide, tight);
  EXPECT_LT(tight, back);
  EXPECT_NEAR(back, 2 * (0.1 + 47.5 / 50), 1e-9);

  const double s = std::sqrt(0.5 * (1 - std::cos(M_PI / 2)));
  const double v = std::sqrt(1000 * std::sqrt(2.0) * 0.01 * s / (1 - s));
  // Each leg: up from (or down to) v to 50 mm/s and from (to) 0.
  const double leg = 50.0 / 1000 + (50 - v) / 1000 + (50 - (2500.0 / 2000) - (2500 - v * v) / 2000) / 50;
  EXPECT_NEAR(tight, 2 * leg, 1e-9);
}

TEST(MotionPlanner, ReportsEveryMoveInOrderWithItsTime) {
  MotionPlanner planner(MotionProfile::makerDefault());
  std::vector<std::pair<int, double>> seen;
  double end = 0;
  planner.setObserver([&](const GcodeMove& m, double start, double seconds) {
    EXPECT_NEAR(start, end, 1e-12);
    end = start + seconds;
    seen.emplace_back(m.line, seconds);
  });
  for (int i = 1; i <= 40; ++i) {
    GcodeMove m;
    m.kind = GcodeMove::Kind::feed;
    m.from = {static_cast<double>(i - 1), 0, 0};
    m.to = {static_cast<double>(i), 0, 0};
    m.feedMmPerMin = 1200;
    m.line = i;
    planner.add(m);
  }
  planner.finish();
  ASSERT_EQ(seen.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)].first, i + 1);
  EXPECT_NEAR(end, planner.seconds(), 1e-12);
  // 40 mm at 20 mm/s with 0.02 s of ramps at each end.
  EXPECT_NEAR(planner.seconds(), 0.02 + 0.02 + (40 - 0.4) / 20, 1e-9);
}

}  // namespace
}  // namespace orbel
