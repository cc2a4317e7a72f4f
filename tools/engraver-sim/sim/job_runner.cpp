/*
 * Hands out a stored job line by line from a borrowed byte buffer, which the caller keeps alive
 * while the job runs. start sets the window and state, nextLine reads only up to the bytes the
 * Available callback says are stored, and consumed_ advances with each line. markDone records
 * execution progress, never past what was consumed. setHold and finish move the state.
 */
#include "sim/job_runner.h"

#include <algorithm>

namespace orbel::sim {

void JobRunner::start(const QByteArray* storage, std::int64_t start, std::int64_t length,
                      Available available) {
  storage_ = storage;
  start_ = start;
  length_ = length;
  consumed_ = 0;
  done_ = 0;
  available_ = std::move(available);
  // A zero or negative length finishes at once, so nextLine never reads.
  state_ = length > 0 ? State::playing : State::finished;
}

void JobRunner::setHold(bool hold) {
  if (hold && state_ == State::playing) state_ = State::hold;
  if (!hold && state_ == State::hold) state_ = State::playing;
}

bool JobRunner::nextLine(QByteArray& line, std::int64_t& end) {
  if (state_ != State::playing || !storage_ || consumed_ >= length_) return false;
  // Without a callback the whole length counts as stored. For example, with start 100, length 50,
  // 30 available and 10 consumed, the read spans offsets 110 to 130; a feed at 120 yields bytes
  // 110–119 and consumed 21.
  const std::int64_t available = std::min(available_ ? available_() : length_, length_);
  const auto from = static_cast<qsizetype>(start_ + consumed_);
  const auto until = static_cast<qsizetype>(start_ + available);
  if (from >= until || until > storage_->size()) return false;
  const qsizetype feed = storage_->indexOf('\n', from);
  if (feed >= 0 && feed < until) {
    line = storage_->mid(from, feed - from);
    consumed_ = feed + 1 - start_;
  } else if (available >= length_) {
    // The last line may lack its line feed.
    line = storage_->mid(from, until - from);
    consumed_ = length_;
  } else {
    return false;  // the rest of the line is still on its way
  }
  line.replace('\r', QByteArray());
  end = consumed_;
  return true;
}

void JobRunner::markDone(std::int64_t offset) {
  // Progress only moves forward, and never beyond the consumed bytes.
  done_ = std::clamp(std::max(done_, offset), std::int64_t{0}, consumed_);
}

void JobRunner::finish() {
  done_ = length_;
  state_ = State::finished;
}

}  // namespace orbel::sim
