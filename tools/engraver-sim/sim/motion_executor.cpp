#include "sim/motion_executor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbel::sim {

namespace {

constexpr std::uint64_t kSpotKey = 1;

double distance(const SimPoint& a, const SimPoint& b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

}  // namespace

MotionExecutor::MotionExecutor(const GrblSettings& settings, double timeScale)
    : settings_(settings), timeScale_(std::max(0.0, timeScale)) {}

int MotionExecutor::freeBlocks() const {
  return std::max(0, kPlannerBlocks - static_cast<int>(planner_.size()));
}

void MotionExecutor::push(const MotionBlock& block) {
  const SimPoint& from = planner_.empty() ? position_ : planner_.back().target;
  // GRBL drops moves too short to make a step.
  if (distance(from, block.target) < 1e-6) {
    if (planner_.empty() && block.sourceEnd >= 0) lastSourceEnd_ = block.sourceEnd;
    return;
  }
  planner_.push_back(block);
}

void MotionExecutor::startFront() {
  Running run;
  run.start = position_;
  run.length = distance(position_, planner_.front().target);
  run.serial = ++serial_;
  running_ = run;
}

double MotionExecutor::currentRate() const {
  if (!running_ || planner_.empty() || hold_) return 0;
  const MotionBlock& block = planner_.front();
  const Running& run = *running_;
  if (run.length <= 0) return 0;
  // The axes' maximum rates bound the move along its direction.
  double limit = std::numeric_limits<double>::infinity();
  const double ux = std::fabs(block.target.x - run.start.x) / run.length;
  const double uy = std::fabs(block.target.y - run.start.y) / run.length;
  const double uz = std::fabs(block.target.z - run.start.z) / run.length;
  if (ux > 1e-12) limit = std::min(limit, settings_.maxRateX() / ux);
  if (uy > 1e-12) limit = std::min(limit, settings_.maxRateY() / uy);
  if (uz > 1e-12) limit = std::min(limit, settings_.maxRateZ() / uz);
  switch (block.kind) {
    case MotionBlock::Kind::rapid:
      return limit * rapidOverride / 100.0;
    case MotionBlock::Kind::feed:
      return std::min(block.feed * feedOverride / 100.0, limit);
    case MotionBlock::Kind::jog:
      return std::min(block.feed, limit);
    case MotionBlock::Kind::homing:
      return std::min(settings_.homingSeek(), limit);
  }
  return limit;
}

double MotionExecutor::durationUs(const Running& run) const {
  const double rate = currentRate();
  if (timeScale_ == 0 || run.length <= 0 || rate <= 0) return 0;
  return run.length / rate * 60e6 * timeScale_;
}

double MotionExecutor::blockPower(const MotionBlock& block, double part, double rate) const {
  if (block.kind == MotionBlock::Kind::homing || block.spindle == SpindleMode::off) return 0;
  const bool laser = settings_.laserMode();
  if (laser && block.kind == MotionBlock::Kind::rapid) return 0;
  const auto index = static_cast<qsizetype>(part);
  double power = block.power.value(std::clamp<qsizetype>(index, 0, block.power.size() - 1));
  // M4 in laser mode scales the power with the actual speed over the programmed one.
  if (laser && block.spindle == SpindleMode::dynamic && block.feed > 0) power *= rate / block.feed;
  power *= spindleOverride / 100.0;
  return std::clamp(power, 0.0, settings_.maxSpindle());
}

SimPoint MotionExecutor::pointAt(const MotionBlock& block, double f) const {
  const SimPoint& a = running_->start;
  const SimPoint& b = block.target;
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

void MotionExecutor::appendBurn(const BurnSegment& piece, std::uint64_t key) {
  if (!burns_.empty() && lastBurnKey_ == key &&
      (key != kSpotKey || (burns_.back().to == piece.from && burns_.back().power == piece.power))) {
    burns_.back().to = piece.to;
    burns_.back().duration += piece.duration;
  } else {
    burns_.push_back(piece);
  }
  lastBurnKey_ = key;
}

void MotionExecutor::recordTravel(const MotionBlock& block, double from, double to, SimDuration dt) {
  const double rate = currentRate();
  const auto parts = static_cast<double>(block.power.size());
  for (qsizetype k = 0; k < block.power.size(); ++k) {
    const double a = std::max(from, static_cast<double>(k) / parts);
    const double b = std::min(to, static_cast<double>(k + 1) / parts);
    if (b <= a) continue;
    const double power = blockPower(block, static_cast<double>(k), rate);
    if (power <= 0) {
      lastBurnKey_ = 0;
      continue;
    }
    BurnSegment piece;
    piece.from = pointAt(block, a);
    piece.to = pointAt(block, b);
    piece.power = power;
    piece.mode = block.spindle;
    piece.feed = rate;
    piece.duration = to > from
                         ? SimDuration(std::llround(static_cast<double>(dt.count()) * (b - a) / (to - from)))
                         : SimDuration(0);
    appendBurn(piece, (running_->serial << 16) + static_cast<std::uint64_t>(k) + 2);
  }
}

void MotionExecutor::recordSpot(SimDuration dt) {
  if (dt.count() <= 0) return;
  const bool on = settings_.laserMode() ? appliedMode_ == SpindleMode::constant && !hold_
                                        : appliedMode_ != SpindleMode::off;
  if (!on || appliedPower_ <= 0) {
    lastBurnKey_ = 0;
    return;
  }
  BurnSegment spot;
  spot.from = position_;
  spot.to = position_;
  spot.power = appliedPower_;
  spot.mode = appliedMode_;
  spot.duration = dt;
  appendBurn(spot, kSpotKey);
}

std::optional<SimDuration> MotionExecutor::timeToBlockEnd() const {
  if (planner_.empty() || hold_) return std::nullopt;
  if (!running_) return SimDuration(0);
  const double remaining = durationUs(*running_) * (1 - running_->progress);
  return SimDuration(std::max<long long>(0, std::llround(std::ceil(remaining))));
}

SimDuration MotionExecutor::advance(SimDuration dt) {
  if (planner_.empty() || hold_) {
    recordSpot(dt);
    return dt;
  }
  if (!running_) startFront();
  const MotionBlock& block = planner_.front();
  Running& run = *running_;
  const double total = durationUs(run);
  const double remaining = total * (1 - run.progress);
  if (remaining <= static_cast<double>(dt.count())) {
    const SimDuration used(std::llround(std::ceil(remaining)));
    recordTravel(block, run.progress, 1.0, used);
    const double rate = currentRate();
    position_ = block.target;
    if (block.sourceEnd >= 0) lastSourceEnd_ = block.sourceEnd;
    appliedMode_ = block.spindle;
    appliedPower_ = blockPower(block, static_cast<double>(block.power.size() - 1), rate);
    planner_.pop_front();
    running_.reset();
    if (stopping_) {
      planner_.clear();
      stopping_ = false;
    }
    return used;
  }
  const double next = run.progress + static_cast<double>(dt.count()) / total;
  recordTravel(block, run.progress, next, dt);
  run.progress = next;
  position_ = pointAt(block, next);
  return dt;
}

void MotionExecutor::flush() {
  planner_.clear();
  running_.reset();
  hold_ = false;
  stopping_ = false;
  lastBurnKey_ = 0;
}

void MotionExecutor::stopJog(double accelX, double accelY, double accelZ) {
  if (stopping_) return;
  const MotionBlock* block = current();
  const double rate = currentRate();
  if (!block || block->kind != MotionBlock::Kind::jog || !running_ || rate <= 0 || running_->length <= 0) {
    flush();
    return;
  }
  const Running& run = *running_;
  const double ux = (block->target.x - run.start.x) / run.length;
  const double uy = (block->target.y - run.start.y) / run.length;
  const double uz = (block->target.z - run.start.z) / run.length;
  // The slowest axis bounds the deceleration along the direction of travel.
  double accel = std::numeric_limits<double>::infinity();
  if (std::fabs(ux) > 1e-12) accel = std::min(accel, accelX / std::fabs(ux));
  if (std::fabs(uy) > 1e-12) accel = std::min(accel, accelY / std::fabs(uy));
  if (std::fabs(uz) > 1e-12) accel = std::min(accel, accelZ / std::fabs(uz));
  const double speed = rate / 60.0;  // mm/s
  const double remaining = run.length * (1 - run.progress);
  const double brake =
      accel > 0 && std::isfinite(accel) ? std::min(remaining, speed * speed / (2 * accel)) : 0;
  if (brake < 1e-6) {
    flush();
    return;
  }
  // A block at half the speed covers the braking distance in the braking time.
  MotionBlock decel = *block;
  decel.target = {position_.x + ux * brake, position_.y + uy * brake, position_.z + uz * brake};
  decel.feed = rate / 2;
  // M4 scales the power with the speed: on average half of what the full-speed move had.
  if (settings_.laserMode() && block->spindle == SpindleMode::dynamic && block->feed > 0) {
    for (double& power : decel.power) power *= decel.feed / block->feed;
  }
  planner_.clear();
  running_.reset();
  planner_.push_back(decel);
  stopping_ = true;
  lastBurnKey_ = 0;
}

void MotionExecutor::applySpindle(SpindleMode mode, double speed) {
  appliedMode_ = mode;
  appliedPower_ =
      mode == SpindleMode::off ? 0 : std::clamp(speed * spindleOverride / 100.0, 0.0, settings_.maxSpindle());
  lastBurnKey_ = 0;
}

double MotionExecutor::currentPower() const {
  if (running_ && !planner_.empty() && !hold_) {
    const MotionBlock& block = planner_.front();
    const double part = std::floor(running_->progress * static_cast<double>(block.power.size()));
    return blockPower(block, part, currentRate());
  }
  const bool on = settings_.laserMode() ? appliedMode_ == SpindleMode::constant && !hold_
                                        : appliedMode_ != SpindleMode::off;
  return on ? appliedPower_ : 0;
}

}  // namespace orbel::sim
