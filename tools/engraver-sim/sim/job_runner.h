#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>

namespace orbel::sim {

// The board's own runner of a stored offline job: hands the job to the G-code interpreter line by
// line, straight from storage, and keeps the work progress the offline-job status reports.
class JobRunner {
 public:
  enum class State { idle, playing, hold, finished };

  // How many bytes of the job are in storage so far (all of it, or fewer while it is still being
  // received and the job runs while it is written).
  using Available = std::function<std::int64_t()>;

  void start(const QByteArray* storage, std::int64_t start, std::int64_t length, Available available);
  void stop() { state_ = State::idle; }
  void setHold(bool hold);

  State state() const { return state_; }
  bool active() const { return state_ == State::playing || state_ == State::hold; }
  std::int64_t total() const { return length_; }
  std::int64_t done() const { return done_; }
  std::int64_t consumed() const { return consumed_; }

  // The next whole line (without its line feed), when one is in storage; `end` is the job offset
  // just after it.
  bool nextLine(QByteArray& line, std::int64_t& end);
  // Progress of execution: everything up to `offset` has run.
  void markDone(std::int64_t offset);
  // Every byte consumed and executed.
  bool allConsumed() const { return consumed_ >= length_; }
  void finish();

 private:
  const QByteArray* storage_ = nullptr;
  std::int64_t start_ = 0;
  std::int64_t length_ = 0;
  std::int64_t consumed_ = 0;
  std::int64_t done_ = 0;
  Available available_;
  State state_ = State::idle;
};

}  // namespace orbel::sim
