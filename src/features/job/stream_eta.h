#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace orbel {

// The remaining time of a streamed job, measured: the characters and lines the controller has
// answered over the last stretch of the job give its rates, and what is left at those rates gives
// the time. With a planned duration of the whole job (the motion estimate), its share still to
// come is the figure until rates are known, and it gives way to the measured one as the
// measurement grows to a full window. Without one nothing is assumed about the machine: until
// enough has been measured there is no figure at all. Fed with the runtime's counters and the
// time they were seen, so tests give the time themselves.
class StreamEta {
 public:
  using Clock = std::chrono::steady_clock;

  // Rates come from this much of the most recent progress; older samples are forgotten, so a
  // slow raster followed by fast outlines catches up within this time.
  static constexpr std::chrono::seconds kWindow{20};
  // Less measured time than this gives no figure.
  static constexpr std::chrono::milliseconds kMinSpan{2000};

  struct Progress {
    std::int64_t doneChars = 0;
    std::int64_t totalChars = 0;
    std::int64_t doneLines = 0;
    std::int64_t totalLines = 0;

    bool operator==(const Progress&) const = default;
  };

  // A new sample; a count lower than the last one (a new job) starts the measurement again.
  // A paused job should not be sampled: pass `paused` and the time it spent still is left out.
  void sample(Clock::time_point at, const Progress& progress, bool paused = false);
  // Forgets the measurement, not the planned duration: that belongs to the job and is set and
  // cleared by whoever knows the job.
  void reset();
  void setEstimate(std::optional<double> totalSeconds) { estimate_ = totalSeconds; }

  // Seconds left, or none until the rates are known or when nothing moved in the window.
  std::optional<double> remainingSeconds() const;
  // Characters per second over the window; 0 until known.
  double charRate() const;

 private:
  struct Sample {
    Clock::time_point at;
    std::int64_t chars = 0;
    std::int64_t lines = 0;
  };

  std::optional<double> measuredRemaining() const;
  double measuredSpan() const;

  std::deque<Sample> samples_;
  Progress last_;
  std::optional<double> estimate_;
  // Time spent paused is shifted out of the samples, so a hold does not read as a slow machine.
  std::optional<Clock::time_point> pausedSince_;
  Clock::time_point pausedLast_{};
};

}  // namespace orbel
