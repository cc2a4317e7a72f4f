/*
 * Models the offline-job receiver: a session opened by begin, fed in order by data and closed by
 * end or abort, writing into a 0xFF-filled array that stands for the serial flash. Bytes are
 * copied into storage as soon as they arrive in order (expect_), while commit_ trails them at
 * flashWriteRate bytes per million clock ticks. The gap between the two is the buffer that limits
 * how much unwritten data may be in flight. After an accepted end, the job becomes the stored job
 * only once advance() reaches the store time, so the owner must keep calling advance and use
 * nextEvent to schedule it.
 */
#include "sim/flow_device.h"

#include <algorithm>
#include <cmath>

namespace orbel::sim {

namespace {

// Time the board takes to store a closed job's parameters before it reports idle again.
constexpr SimDuration kStoreDelay = std::chrono::milliseconds(50);

}  // namespace

FlowDevice::FlowDevice(const SimConfig& config, std::function<void(const QString&)> violation)
    : config_(config),
      violation_(std::move(violation)),
      storage_(static_cast<qsizetype>(std::max<std::int64_t>(0, config.storageSize)), '\xFF') {}

// Closes the session and cancels a pending store, but keeps any job stored earlier.
void FlowDevice::fail(flow::Error error) {
  state_ = flow::State::error;
  error_ = error;
  sessionOpen_ = false;
  storeAt_.reset();
}

// After the repeat check, refusals go in order: busy, then no flash, then an unaligned start
// (start 100 with 4096-byte blocks), then no space (start 0, length 70000 with 65536 usable
// bytes).
void FlowDevice::begin(const flow::Begin& b, bool busy, SimTime now) {
  // The same BEGIN again (its answer was lost) keeps the session it opened.
  if (sessionOpen_ && state_ == flow::State::receiving && b.tag == tag_ && b.start == start_ &&
      b.length == length_ && b.flags == flags_) {
    return;
  }
  // These resets happen before the refusal checks, so even a refused BEGIN cancels a pending
  // store.
  storeAt_.reset();
  ended_ = false;
  if (busy) return fail(flow::Error::appBusy);
  if (config_.storageSize <= 0 || config_.blockSize <= 0) return fail(flow::Error::noFlash);
  if (b.start % config_.blockSize != 0) return fail(flow::Error::addr);
  const std::int64_t usable = std::min(config_.storageValidSize, config_.storageSize);
  if (static_cast<std::int64_t>(b.start) + b.length > usable) return fail(flow::Error::noSpace);
  state_ = flow::State::receiving;
  error_ = flow::Error::none;
  sessionOpen_ = true;
  flags_ = b.flags;
  tag_ = b.tag;
  start_ = b.start;
  length_ = b.length;
  expectedChecksum_ = b.checksum;
  checksum_ = 0;
  expect_ = 0;
  commit_ = 0;
  commitCarry_ = 0;
  lastCommit_ = now;
  drop_ = 0;
  // The blocks the job will occupy are erased; a job stored there before is gone.
  const std::int64_t blocks = (b.length + config_.blockSize - 1) / config_.blockSize;
  std::fill_n(storage_.begin() + start_,
              std::min<std::int64_t>(blocks * config_.blockSize, storage_.size() - start_), '\xFF');
  // A half-open overlap test between the erased blocks and the stored job.
  if (stored_ && stored_->start < start_ + blocks * config_.blockSize &&
      start_ < stored_->start + stored_->length) {
    stored_.reset();
  }
}

void FlowDevice::data(const flow::Data& d, bool intact, SimTime now) {
  // Stray DATA counts as a violation only when idle or after an accepted END; after a failure it
  // is dropped silently.
  if (!sessionOpen_ || state_ != flow::State::receiving) {
    if (ended_ || state_ == flow::State::idle) {
      violation_(QStringLiteral("flow DATA at offset %1 outside a receiving session").arg(d.offset));
    }
    return;
  }
  // Committing first makes the buffer check below reflect the flash time that has passed.
  commitUpTo(now);
  if (!intact) {
    ++drop_;
    return;
  }
  const std::int64_t offset = d.offset;
  const std::int64_t end = offset + d.bytes.size();
  if (end > length_) {
    violation_(
        QStringLiteral("flow DATA %1..%2 runs past the job length %3").arg(offset).arg(end).arg(length_));
    ++drop_;
    return;
  }
  if (offset > expect_) {
    ++drop_;
    // An overflow already reported stays the reason until the host resends from `expect`.
    if (error_ == flow::Error::none) error_ = flow::Error::gap;
    return;
  }
  if (end <= expect_) return;  // a resend of bytes already here
  const std::int64_t fresh = end - expect_;
  // Received bytes wait in the board's buffer until the flash has taken them.
  if (config_.flashWriteRate > 0 && (expect_ - commit_) + fresh > config_.flowBufferBytes) {
    ++drop_;
    error_ = flow::Error::overflow;
    return;
  }
  // Overlapping frames copy only the new tail: offset 100 with 50 bytes while expect is 120 skips
  // 20 bytes and adds 30.
  const qsizetype skip = static_cast<qsizetype>(expect_ - offset);
  std::copy(d.bytes.cbegin() + skip, d.bytes.cend(), storage_.begin() + start_ + expect_);
  expect_ = end;
  // Accepted data clears a gap or overflow reported earlier.
  error_ = flow::Error::none;
  commitUpTo(now);
}

void FlowDevice::commitUpTo(SimTime now) {
  // A zero or negative rate means the flash takes bytes instantly.
  if (config_.flashWriteRate <= 0) {
    commit_ = expect_;
    lastCommit_ = now;
    return;
  }
  // Fractions carry over: rate 1000 over 1500 ticks gives 1.5 bytes, of which 1 is committed and
  // 0.5 kept.
  commitCarry_ +=
      static_cast<double>((now - lastCommit_).count()) * static_cast<double>(config_.flashWriteRate) / 1e6;
  lastCommit_ = now;
  const auto whole = static_cast<std::int64_t>(std::floor(commitCarry_));
  const std::int64_t step = std::min(whole, expect_ - commit_);
  commit_ += step;
  // The carry resets once caught up, so idle time cannot bank write credit.
  commitCarry_ = commit_ == expect_ ? 0 : commitCarry_ - static_cast<double>(step);
}

void FlowDevice::end(std::uint32_t tag, SimTime now) {
  if (state_ == flow::State::done && tag == tag_) return;  // END again: still done
  if (!sessionOpen_ || state_ != flow::State::receiving) {
    violation_(QStringLiteral("flow END without a receiving session"));
    return;
  }
  // A wrong tag sets the error but leaves the session open.
  if (tag != tag_) {
    error_ = flow::Error::tag;
    return;
  }
  if (expect_ < length_) {
    violation_(QStringLiteral("flow END with %1 of %2 bytes received").arg(expect_).arg(length_));
    error_ = flow::Error::gap;
    return;
  }
  // END treats every received byte as written.
  commit_ = expect_;
  checksum_ = flow::fastChecksum(QByteArrayView(storage_).sliced(start_, length_));
  if (checksum_ != expectedChecksum_) return fail(flow::Error::checkSum);
  state_ = flow::State::done;
  error_ = flow::Error::none;
  ended_ = true;
  storeAt_ = now + kStoreDelay;
}

void FlowDevice::abort(std::uint32_t tag) {
  // On an open session a wrong tag is refused; with no session open, any tag returns to idle.
  if (sessionOpen_ && tag != tag_) {
    error_ = flow::Error::tag;
    return;
  }
  const bool wasReceiving = sessionOpen_;
  state_ = flow::State::idle;
  error_ = flow::Error::none;
  sessionOpen_ = false;
  storeAt_.reset();
  if (wasReceiving && stored_ && stored_->start == start_) stored_.reset();
}

void FlowDevice::advance(SimTime now) {
  if (sessionOpen_ && state_ == flow::State::receiving) commitUpTo(now);
  if (storeAt_ && now >= *storeAt_) {
    storeAt_.reset();
    stored_ = StoredJob{start_, length_};
    state_ = flow::State::idle;
    sessionOpen_ = false;
  }
}

std::optional<SimTime> FlowDevice::nextEvent() const {
  if (storeAt_) return *storeAt_;
  // The time commit_ reaches expect_: with 10 bytes left, a carry of 0.5 and rate 1000, that is
  // ceil(9.5 × 1000) = 9500 ticks after lastCommit_.
  if (sessionOpen_ && config_.flashWriteRate > 0 && commit_ < expect_) {
    const double left = static_cast<double>(expect_ - commit_) - commitCarry_;
    return lastCommit_ + SimDuration(static_cast<long long>(
                             std::ceil(left * 1e6 / static_cast<double>(config_.flashWriteRate))));
  }
  return std::nullopt;
}

flow::StatusRecord FlowDevice::record() const {
  flow::StatusRecord r;
  r.state = state_;
  r.error = error_;
  r.drop = drop_;
  r.expect = static_cast<std::uint32_t>(expect_);
  r.length = static_cast<std::uint32_t>(length_);
  r.commit = static_cast<std::uint32_t>(commit_);
  r.flush = r.commit;
  r.tag = tag_;
  r.start = static_cast<std::uint32_t>(start_);
  // While receiving, the checksum covers the bytes received so far; otherwise it is the one END
  // computed.
  r.checksum = state_ == flow::State::receiving
                   ? flow::fastChecksum(QByteArrayView(storage_).sliced(start_, expect_))
                   : checksum_;
  return r;
}

}  // namespace orbel::sim
