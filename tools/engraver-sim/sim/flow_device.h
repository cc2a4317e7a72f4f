#pragma once

#include "sim/flow_frames.h"
#include "sim/sim_config.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace orbel::sim {

// The board's offline-job receiver and its serial flash: one flow session at a time, bound to its
// tag; DATA is taken strictly in order (a gap or an overflow is counted and reported, and the
// host resumes from `expect`); END checks the fast checksum and stores the job.
class FlowDevice {
 public:
  struct StoredJob {
    std::int64_t start = 0;
    std::int64_t length = 0;
  };

  FlowDevice(const SimConfig& config, std::function<void(const QString&)> violation);

  // `busy`: the board cannot take a job now (GRBL not running, or busy running one).
  void begin(const flow::Begin& begin, bool busy, SimTime now);
  // `intact`: the frame's checksum held. An injected loss never reaches this call.
  void data(const flow::Data& data, bool intact, SimTime now);
  void end(std::uint32_t tag, SimTime now);
  void abort(std::uint32_t tag);

  // Writes received bytes to flash at the configured rate and finishes storing a closed job.
  void advance(SimTime now);
  std::optional<SimTime> nextEvent() const;

  // The record without its work fields (the runner's), which the caller fills in.
  flow::StatusRecord record() const;

  const QByteArray& storage() const { return storage_; }
  std::optional<StoredJob> storedJob() const { return stored_; }
  flow::State state() const { return state_; }
  bool workWhileWriting() const {
    return state_ == flow::State::receiving && (flags_ & flow::kFlagWorkWhileWriting);
  }
  std::int64_t sessionStart() const { return start_; }
  std::int64_t sessionLength() const { return length_; }
  std::int64_t committed() const { return commit_; }
  std::uint32_t tag() const { return tag_; }

 private:
  void fail(flow::Error error);
  void commitUpTo(SimTime now);

  const SimConfig& config_;
  std::function<void(const QString&)> violation_;
  QByteArray storage_;
  flow::State state_ = flow::State::idle;
  flow::Error error_ = flow::Error::none;
  bool sessionOpen_ = false;  // a BEGIN was accepted and no ABORT or failure closed it
  bool ended_ = false;        // END accepted: DATA after it is out of protocol
  std::uint8_t flags_ = 0;
  std::uint32_t tag_ = 0;
  std::int64_t start_ = 0;
  std::int64_t length_ = 0;
  std::uint32_t expectedChecksum_ = 0;
  std::uint32_t checksum_ = 0;
  std::int64_t expect_ = 0;
  std::int64_t commit_ = 0;
  double commitCarry_ = 0;  // bytes of flash write time not yet spent
  SimTime lastCommit_{0};
  std::uint16_t drop_ = 0;
  std::optional<SimTime> storeAt_;  // END accepted: the job is stored at this time
  std::optional<StoredJob> stored_;
};

}  // namespace orbel::sim
