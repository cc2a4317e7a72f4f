// The online card's remaining time: measured from the progress over time, never assumed.
#include "features/job/stream_eta.h"

#include <gtest/gtest.h>

namespace orbel {
namespace {

using namespace std::chrono_literals;
using Clock = StreamEta::Clock;

struct Sample {
  std::chrono::milliseconds at;
  std::int64_t chars;
  std::int64_t lines;
  bool paused = false;
};

TEST(StreamEtaTest, RemainingTimeComesFromTheMeasuredRate) {
  const Clock::time_point t0{};
  struct Row {
    const char* what;
    std::int64_t totalChars;
    std::int64_t totalLines;
    std::vector<Sample> samples;
    std::optional<double> want;  // seconds
  };
  const std::vector<Row> rows{
      {"nothing measured yet", 10000, 1000, {{0ms, 0, 0}}, std::nullopt},
      {"too short a span", 10000, 1000, {{0ms, 0, 0}, {1500ms, 300, 30}}, std::nullopt},
      // 1000 chars in 2 s: 500 chars/s; 9000 left → 18 s. Lines agree.
      {"steady", 10000, 1000, {{0ms, 0, 0}, {2000ms, 1000, 100}}, 18.0},
      // Characters say 8 s, lines say 18 s (the rest are short lines): the longer wins.
      {"lines slower", 10000, 1000, {{0ms, 0, 0}, {2000ms, 5000, 100}}, 18.0},
      {"nothing moved", 10000, 1000, {{0ms, 500, 50}, {3000ms, 500, 50}}, std::nullopt},
      // A minute of hold is not running time: 1000 chars over 2 s of running.
      {"pause left out",
       10000,
       1000,
       {{0ms, 0, 0},
        {1000ms, 500, 50},
        {1000ms, 500, 50, true},
        {61000ms, 500, 50, true},
        {62000ms, 1000, 100}},
       18.0},
      // The early slow part falls out of the window; the last 20 s show 100 chars/s.
      {"window forgets",
       100000,
       10000,
       {{0ms, 0, 0}, {10000ms, 100, 10}, {20000ms, 1100, 110}, {30000ms, 2100, 210}, {40000ms, 3100, 310}},
       969.0},
      {"total reached", 1000, 100, {{0ms, 0, 0}, {2000ms, 1000, 100}}, 0.0},
  };
  for (const Row& row : rows) {
    StreamEta eta;
    for (const Sample& s : row.samples)
      eta.sample(t0 + s.at, {s.chars, row.totalChars, s.lines, row.totalLines}, s.paused);
    const auto got = eta.remainingSeconds();
    ASSERT_EQ(got.has_value(), row.want.has_value()) << row.what;
    if (got) {
      EXPECT_NEAR(*got, *row.want, 0.01) << row.what;
    }
  }
}

TEST(StreamEtaTest, ANewJobStartsTheMeasurementAgain) {
  const Clock::time_point t0{};
  StreamEta eta;
  eta.sample(t0, {0, 10000, 0, 1000});
  eta.sample(t0 + 4s, {4000, 10000, 400, 1000});
  ASSERT_TRUE(eta.remainingSeconds());
  // Counters back at zero: another job, whose rate is not known yet.
  eta.sample(t0 + 5s, {0, 5000, 0, 500});
  EXPECT_FALSE(eta.remainingSeconds());
  EXPECT_EQ(eta.charRate(), 0);
}

// With the planned duration: its share still to come stands in until rates are known, and the
// measurement takes over as it grows to a full window.
TEST(StreamEtaTest, APlannedDurationIsBlendedAwayAsTheMeasurementGrows) {
  const Clock::time_point t0{};
  struct Row {
    const char* what;
    std::vector<Sample> samples;  // of a 10,000-character, 1,000-line job planned at 100 s
    double want;
  };
  const std::vector<Row> rows{
      {"at the start", {{0ms, 0, 0}}, 100.0},
      // A quarter done, measured for only a second: the planned 75 s.
      {"not yet measured", {{0ms, 0, 0}, {1000ms, 2500, 250}}, 75.0},
      // 1000 chars in 5 s is 200 chars/s: 9000 left → 45 s measured, 90 s planned; a quarter of
      // the window measured → 0.25 × 45 + 0.75 × 90.
      {"a quarter of the window", {{0ms, 0, 0}, {5000ms, 1000, 100}}, 78.75},
      // A full window at 200 chars/s: 6000 left → 30 s; the plan (60 s) no longer weighs.
      {"a full window", {{0ms, 0, 0}, {20000ms, 4000, 400}}, 30.0},
  };
  for (const Row& r : rows) {
    StreamEta eta;
    eta.setEstimate(100.0);
    for (const Sample& s : r.samples) eta.sample(t0 + s.at, {s.chars, 10000, s.lines, 1000});
    ASSERT_TRUE(eta.remainingSeconds()) << r.what;
    EXPECT_NEAR(*eta.remainingSeconds(), r.want, 1e-6) << r.what;
  }
  // A new job keeps no measurement, and no plan once its owner clears it.
  StreamEta eta;
  eta.setEstimate(100.0);
  eta.sample(t0, {0, 10000, 0, 1000});
  eta.setEstimate(std::nullopt);
  EXPECT_FALSE(eta.remainingSeconds());
}

}  // namespace
}  // namespace orbel
