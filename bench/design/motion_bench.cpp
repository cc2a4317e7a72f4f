// Job time estimate speed: lines of G-code read and timed per second on one core. The target is
// 2 million lines per second, so a 500,000-line raster is estimated in a quarter of a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "design/motion/job_time_estimator.h"

namespace {

// A bidirectional raster of `rows` lines of 0.1 mm pixels, one G1 per pixel with its power, and a
// run-on and run-off at power 0: the shape of the longest programs the application writes.
std::string pixelRaster(int rows, int pixels) {
  std::string p = "G90 G21\nM4 S0\n";
  char line[64];
  for (int row = 0; row < rows; ++row) {
    const bool forward = row % 2 == 0;
    const double y = 10 + row * 0.1;
    std::snprintf(line, sizeof line, "G0 X%.3f Y%.3f\n", forward ? 5.0 : 15.0 + pixels * 0.1, y);
    p += line;
    std::snprintf(line, sizeof line, "G1 X%.3f F6000 S0\n", forward ? 10.0 : 10.0 + pixels * 0.1);
    p += line;
    for (int i = 1; i <= pixels; ++i) {
      const double x = forward ? 10 + i * 0.1 : 10 + (pixels - i) * 0.1;
      std::snprintf(line, sizeof line, "G1 X%.3f S%d\n", x, (i * 37 + row * 11) % 1001);
      p += line;
    }
  }
  return p + "M5\n";
}

// Many arcs (a field of small circles): the reader's arc stepping and a planner full of corners.
std::string circles(int count) {
  std::string p = "M4 S0\n";
  char line[96];
  for (int i = 0; i < count; ++i) {
    const double x = 10 + (i % 100) * 3.0, y = 10 + (i / 100) * 3.0;
    std::snprintf(line, sizeof line, "G0 X%.3f Y%.3f\nG2 X%.3f Y%.3f I1 J0 F3000 S800\n", x, y, x, y);
    p += line;
  }
  return p + "M5\n";
}

void estimate(benchmark::State& state, const std::string& program) {
  const orbel::MotionProfile profile = orbel::MotionProfile::makerDefault();
  long long lines = 0;
  for (auto _ : state) {
    const orbel::JobEstimate e = orbel::estimateJobTime(program, profile);
    benchmark::DoNotOptimize(e.seconds);
    lines += e.lines;
  }
  state.SetItemsProcessed(lines);
  state.counters["lines"] = static_cast<double>(orbel::estimateJobTime(program, profile).lines);
}

void BM_EstimatePixelRaster500k(benchmark::State& state) {
  static const std::string program = pixelRaster(500, 1000);
  estimate(state, program);
}
BENCHMARK(BM_EstimatePixelRaster500k)->Unit(benchmark::kMillisecond);

void BM_EstimateCircles(benchmark::State& state) {
  static const std::string program = circles(5000);
  estimate(state, program);
}
BENCHMARK(BM_EstimateCircles)->Unit(benchmark::kMillisecond);

}  // namespace
