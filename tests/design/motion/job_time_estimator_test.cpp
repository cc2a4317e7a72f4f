#include <gtest/gtest.h>

#include <QByteArray>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "design/motion/job_time_estimator.h"
#include "design/motion/motion_profile.h"
#include "timed_sim_run.h"

// The estimate against the engraver simulator's own run of the same program with its acceleration
// model: two separate implementations of the controller's motion planning must agree within 3 %
// on the kinds of program that make naive estimates fail (short segments, corners, arcs, rasters).
namespace orbel {
namespace {

std::string fmt(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

std::string longLine() {
  return "M4 S0\nG1 X350 Y20 F3000 S600\nG0 X0 Y0\nM5\n";
}

// A zigzag of 0.5 mm steps turning 90° at every point, fast enough that every corner brakes.
std::string sharpCorners() {
  std::string p = "M4 S0\nG0 X10 Y10\nG1 F6000 S800\n";
  double x = 10, y = 10;
  for (int i = 0; i < 600; ++i) {
    if (i % 2 == 0) {
      x += 0.5;
    } else {
      y += (i % 4 == 1) ? 0.5 : -0.5;
    }
    p += "G1 X" + fmt(x) + " Y" + fmt(y) + "\n";
  }
  return p + "M5\n";
}

// A polygonal curve of many short pieces with gentle turns: corners that need not stop.
std::string gentleCurve() {
  std::string p = "M4 S0\nG0 X100 Y50\nG1 F2400 S400\n";
  for (int i = 1; i <= 720; ++i) {
    const double a = i * M_PI / 180.0;
    p += "G1 X" + fmt(50 + 50 * std::cos(a)) + " Y" + fmt(50 + 50 * std::sin(a)) + "\n";
  }
  return p + "M5\n";
}

// Bidirectional raster lines of 0.1 mm pixels with a 5 mm run-on and run-off at power 0.
std::string rasterWithOverscan() {
  std::string p = "M4 S0\nG0 X0 Y0\n";
  const double overscan = 5, left = 20, width = 20;
  for (int row = 0; row < 30; ++row) {
    const double y = 20 + row * 0.1;
    const bool forward = row % 2 == 0;
    const double from = forward ? left - overscan : left + width + overscan;
    const double dir = forward ? 1 : -1;
    p += "G0 X" + fmt(from) + " Y" + fmt(y) + "\n";
    p += "G1 X" + fmt(forward ? left : left + width) + " F6000 S0\n";
    for (int px = 1; px <= 200; ++px) {
      const double x = (forward ? left : left + width) + dir * px * 0.1;
      p += "G1 X" + fmt(x) + " S" + std::to_string((px * 37 + row * 11) % 1000) + "\n";
    }
    p += "G1 X" + fmt(forward ? left + width + overscan : left - overscan) + " S0\n";
  }
  return p + "M5\n";
}

// Raster lines as one move each with a power list, the way images are written.
std::string rasterPowerLists() {
  std::string p = "M4 S0\n";
  for (int row = 0; row < 60; ++row) {
    const double y = 50 + row * 0.2;
    p += "G0 X45 Y" + fmt(y) + "\nG1 X50 F4000 S0\nG1 X60 S100:400:0:900:250:0:1000:600\nG1 X65 S0\n";
  }
  return p + "M5\n";
}

std::string arcs() {
  return "M4 S0\nG0 X100 Y100\nG1 F1800 S500\n"
         "G2 X100 Y100 I20 J0\n"        // a full circle
         "G3 X110 Y110 R10\n"           // a quarter by radius
         "G2 X112 Y110 I1 J0\n"         // a tiny half circle
         "G3 X152 Y110 I20 J0 F3000\n"  // half a large one, faster
         "G91 G2 X10 Y0 R-7\nG90\n"     // a major arc, relative
         "G1 X100 Y100\nM5\n";
}

std::string dwells() {
  std::string p = "M3 S0\n";
  for (int i = 0; i < 8; ++i) {
    p += "G0 X" + std::to_string(10 + i * 3) + " Y10\nG4 P0.25\nG1 Y12 F600 S900\nG4 P0.1\n";
  }
  return p + "M5\n";
}

struct Case {
  const char* name;
  std::string program;
  QList<QByteArray> setup;  // settings the board gets before the job
};

TEST(JobTimeEstimator, AgreesWithTheSimulatedControllerWithinThreePercent) {
  const std::vector<Case> cases = {
      {"long straight line", longLine(), {}},
      {"long straight line, slow acceleration", longLine(), {"$120=50", "$121=50"}},
      {"many short segments with sharp corners", sharpCorners(), {}},
      {"sharp corners, wide junction deviation", sharpCorners(), {"$11=0.2", "$120=2500", "$121=2500"}},
      {"gentle curve of short pieces", gentleCurve(), {}},
      {"raster with overscan", rasterWithOverscan(), {}},
      {"raster with overscan, X slower than Y", rasterWithOverscan(), {"$110=3000", "$120=400"}},
      {"raster lines with power lists", rasterPowerLists(), {}},
      {"arcs", arcs(), {}},
      {"arcs, coarse arc tolerance", arcs(), {"$12=0.05"}},
      {"dwells", dwells(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TimedSimRun run = test::runTimedOnEngraver(c.program, c.setup);
    ASSERT_TRUE(run.finished);
    ASSERT_TRUE(run.refusals.isEmpty()) << run.refusals.join(' ').toStdString();
    ASSERT_GT(run.seconds, 0.5);
    const MotionProfile profile = MotionProfile::fromListing(run.listing.join('\n').toStdString());
    const JobEstimate estimate = estimateJobTime(c.program, profile);
    EXPECT_EQ(estimate.refusedLines, 0);
    std::printf("%-45s estimate %9.4f s, simulator %9.4f s\n", c.name, estimate.seconds, run.seconds);
    EXPECT_NEAR(estimate.seconds, run.seconds, 0.03 * run.seconds)
        << "estimate " << estimate.seconds << " s, simulator " << run.seconds << " s";
  }
}

}  // namespace
}  // namespace orbel
