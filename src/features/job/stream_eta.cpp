#include "features/job/stream_eta.h"

#include <algorithm>
#include <cmath>

namespace orbel {

void StreamEta::reset() {
  samples_.clear();
  last_ = {};
  pausedSince_.reset();
  pausedLast_ = {};
}

void StreamEta::sample(Clock::time_point at, const Progress& progress, bool paused) {
  // A count going back, or a known total changing, is another job.
  if (progress.doneChars < last_.doneChars || progress.doneLines < last_.doneLines ||
      (last_.totalLines != 0 && progress.totalLines != last_.totalLines))
    reset();
  if (paused) {
    if (!pausedSince_) pausedSince_ = at;
    pausedLast_ = at;
    last_ = progress;
    return;
  }
  if (pausedSince_) {
    // Moves every earlier sample forward by the pause as far as it was seen: the rate sees only
    // running time.
    const auto still = pausedLast_ - *pausedSince_;
    for (Sample& s : samples_) s.at += still;
    pausedSince_.reset();
  }
  last_ = progress;
  samples_.push_back({at, progress.doneChars, progress.doneLines});
  while (samples_.size() > 2 && at - samples_[1].at >= kWindow) samples_.pop_front();
}

double StreamEta::charRate() const {
  if (samples_.size() < 2) return 0;
  const Sample& first = samples_.front();
  const Sample& latest = samples_.back();
  const double span = std::chrono::duration<double>(latest.at - first.at).count();
  if (span < std::chrono::duration<double>(kMinSpan).count()) return 0;
  return static_cast<double>(latest.chars - first.chars) / span;
}

double StreamEta::measuredSpan() const {
  if (samples_.size() < 2) return 0;
  return std::chrono::duration<double>(samples_.back().at - samples_.front().at).count();
}

std::optional<double> StreamEta::remainingSeconds() const {
  const std::optional<double> measured = measuredRemaining();
  if (!estimate_ || !std::isfinite(*estimate_) || *estimate_ < 0) return measured;
  // The planned share still to come, by characters when they are counted.
  const double done = last_.totalChars > 0   ? static_cast<double>(last_.doneChars) / last_.totalChars
                      : last_.totalLines > 0 ? static_cast<double>(last_.doneLines) / last_.totalLines
                                             : 0;
  const double planned = *estimate_ * (1 - std::clamp(done, 0.0, 1.0));
  if (!measured) return planned;
  const double weight = std::clamp(measuredSpan() / std::chrono::duration<double>(kWindow).count(), 0.0, 1.0);
  return weight * *measured + (1 - weight) * planned;
}

std::optional<double> StreamEta::measuredRemaining() const {
  if (samples_.size() < 2) return std::nullopt;
  const Sample& first = samples_.front();
  const Sample& latest = samples_.back();
  const double span = std::chrono::duration<double>(latest.at - first.at).count();
  if (span < std::chrono::duration<double>(kMinSpan).count()) return std::nullopt;
  const std::int64_t chars = latest.chars - first.chars;
  const std::int64_t lines = latest.lines - first.lines;
  if (chars <= 0 && lines <= 0) return std::nullopt;
  // Both measures, and the longer of the two: a program whose remaining lines are short (a
  // raster) runs slower per line, one whose remaining lines are long slower per character.
  double left = 0;
  bool known = false;
  if (chars > 0 && last_.totalChars > 0) {
    left = std::max(left, static_cast<double>(std::max<std::int64_t>(0, last_.totalChars - latest.chars)) *
                              span / static_cast<double>(chars));
    known = true;
  }
  if (lines > 0 && last_.totalLines > 0) {
    left = std::max(left, static_cast<double>(std::max<std::int64_t>(0, last_.totalLines - latest.lines)) *
                              span / static_cast<double>(lines));
    known = true;
  }
  if (!known) return std::nullopt;
  return left;
}

}  // namespace orbel
