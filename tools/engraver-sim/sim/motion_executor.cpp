/*
 * Simulates GRBL motion by keeping a deque of queued blocks alongside a parallel deque of corner
 * speed limits, which push fills and finishFront, flush and stopJog keep in step. advance moves
 * the front block: at its nominal rate, or through a SpeedRamp when ramping applies. Each slice it
 * travels, and each pause with the spindle on, becomes a burn segment; consecutive pieces with the
 * same key are merged. When a block finishes, its spindle state becomes the standing output used
 * while the head is still. stopJog replaces the queue with a single braking block, and flush
 * empties it at once.
 */
#include "sim/motion_executor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbel::sim {

namespace {

// Block-part keys are (serial << 16) + part + 2, so they never equal 0 (no burn to extend) or this
// spot key.
constexpr std::uint64_t kSpotKey = 1;

double distance(const SimPoint& a, const SimPoint& b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

}  // namespace

// A negative scale is clamped to zero; at zero every move takes no time and nothing ramps.
MotionExecutor::MotionExecutor(const GrblSettings& settings, double timeScale, bool accelerate)
    : settings_(settings), timeScale_(std::max(0.0, timeScale)), accelerate_(accelerate) {}

bool MotionExecutor::ramps(const MotionBlock& block) const {
  return accelerate_ && timeScale_ > 0 &&
         (block.kind == MotionBlock::Kind::feed || block.kind == MotionBlock::Kind::rapid);
}

// Queued block k starts where block k-1 ends; the front block starts where it began running, or at
// the head if it has not started.
SimPoint MotionExecutor::startOf(std::size_t k) const {
  if (k > 0) return planner_[k - 1].target;
  return running_ ? running_->start : position_;
}

// The slowest axis relative to its share of the direction sets the limit: a 45° XY move with $120
// = $121 = 500 gets 500 / 0.7071 ≈ 707 mm/s². A zero-length move gives 0.
double MotionExecutor::accelAlong(const SimPoint& from, const SimPoint& to) const {
  const double length = distance(from, to);
  if (length <= 0) return 0;
  const double d[3] = {std::fabs(to.x - from.x) / length, std::fabs(to.y - from.y) / length,
                       std::fabs(to.z - from.z) / length};
  double accel = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 3; ++i) {
    if (d[i] > 0) accel = std::min(accel, settings_.value(120 + i) / d[i]);
  }
  return accel;
}

// Clamped so that a planner holding more than kPlannerBlocks reports no room rather than a
// negative count.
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
  // 0 forces a stop at the junction; it stays 0 when either move does not ramp, when nothing is
  // queued, or for a full reversal.
  double corner = 0;
  if (ramps(block) && !planner_.empty() && ramps(planner_.back())) {
    // The corner is taken as fast as a circle through it, `$11` from the corner point and touching
    // both moves, can be followed at the axes' acceleration.
    const SimPoint before = startOf(planner_.size() - 1);
    const SimPoint& corner0 = planner_.back().target;
    const double inLength = distance(before, corner0);
    const double outLength = distance(corner0, block.target);
    if (inLength > 0 && outLength > 0) {
      const double in[3] = {(corner0.x - before.x) / inLength, (corner0.y - before.y) / inLength,
                            (corner0.z - before.z) / inLength};
      const double out[3] = {(block.target.x - corner0.x) / outLength,
                             (block.target.y - corner0.y) / outLength,
                             (block.target.z - corner0.z) / outLength};
      const double turnCos = in[0] * out[0] + in[1] * out[1] + in[2] * out[2];  // 1 = straight on
      // A nearly straight joint sets no corner limit.
      if (turnCos >= 0.999999) {
        corner = std::numeric_limits<double>::infinity();
      } else if (turnCos > -0.999999) {
        // The change of unit direction; the axes' acceleration along it bounds the sideways
        // acceleration on the circle.
        const SimPoint bend{out[0] - in[0], out[1] - in[1], out[2] - in[2]};
        const double bendAccel = accelAlong({}, bend);
        // Half the angle between the reversed incoming move and the outgoing one.
        const double halfSin = std::sqrt((1 + turnCos) / 2);
        // v = sqrt(a·δ·s/(1-s)). Example: a right angle in XY gives s ≈ 0.7071 and a ≈ 707; with
        // $11 = 0.01 this is sqrt(707 · 0.01 · 2.414) ≈ 4.13 mm/s.
        corner = std::sqrt(std::max(0.0, bendAccel * settings_.value(11) * halfSin / (1 - halfSin)));
      }
    }
  }
  planner_.push_back(block);
  cornerLimit_.push_back(corner);
}

double MotionExecutor::plannedExitSpeed() const {
  // From the newest block back to the running one: each must be able to stop by the end of the
  // last, which ends at rest.
  double exit = 0;
  // Walks k from the newest block down to 1. `reach` is the fastest block k may start and still
  // slow to `exit`, namely sqrt(exit² + 2ad). The loop ends with the exit speed of the front
  // block, so a single queued block must end at rest.
  for (std::size_t k = planner_.size(); k-- > 1;) {
    const MotionBlock& block = planner_[k];
    const MotionBlock& before = planner_[k - 1];
    if (!ramps(block) || !ramps(before)) return 0;
    const SimPoint from = startOf(k);
    const double reach =
        std::sqrt(exit * exit + 2 * accelAlong(from, block.target) * distance(from, block.target));
    exit =
        std::min({cornerLimit_[k], rateOf(block, from) / 60.0, rateOf(before, startOf(k - 1)) / 60.0, reach});
  }
  return exit;
}

// Requires a running front block: it ramps from the current speed towards the nominal rate and
// ends at the planned exit over the distance left.
SpeedRamp MotionExecutor::remainingRamp() const {
  const MotionBlock& block = planner_.front();
  const Running& run = *running_;
  return SpeedRamp(speed_, rateOf(block, run.start) / 60.0, plannedExitSpeed(),
                   accelAlong(run.start, block.target), run.length * (1 - run.progress));
}

// Each run gets a new serial, so its burn keys never merge with those of an earlier block.
void MotionExecutor::startFront() {
  Running run;
  run.start = position_;
  run.length = distance(position_, planner_.front().target);
  run.serial = ++serial_;
  running_ = run;
}

double MotionExecutor::currentRate() const {
  if (!running_ || planner_.empty() || hold_) return 0;
  if (ramps(planner_.front())) return speed_ * 60;
  return rateOf(planner_.front(), running_->start);
}

// Example: a move of 3 in X and 4 in Y (length 5) with both max rates at 6000 gives 6000/0.6 =
// 10000 and 6000/0.8 = 7500, so the limit is 7500. Jogs and homing ignore the overrides.
double MotionExecutor::rateOf(const MotionBlock& block, const SimPoint& from) const {
  const double length = distance(from, block.target);
  if (length <= 0) return 0;
  // The axes' maximum rates bound the move along its direction.
  double limit = std::numeric_limits<double>::infinity();
  const double ux = std::fabs(block.target.x - from.x) / length;
  const double uy = std::fabs(block.target.y - from.y) / length;
  const double uz = std::fabs(block.target.z - from.z) / length;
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

// Minutes of travel times 60e6 µs, scaled: 10 mm at 600 mm/min at scale 1 takes 1,000,000 µs. It
// is 0 when the rate is 0, for example during a hold.
double MotionExecutor::durationUs(const Running& run) const {
  const double rate = currentRate();
  if (timeScale_ == 0 || run.length <= 0 || rate <= 0) return 0;
  return run.length / rate * 60e6 * timeScale_;
}

// The part index is clamped into the power list. Example: with M4 in laser mode at 300 mm/min on a
// block programmed at 600, S 1000 becomes 500 before the override and the clamp to the spindle
// maximum.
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

// Interpolates from the running start, so it is only meaningful for the front block while it runs.
SimPoint MotionExecutor::pointAt(const MotionBlock& block, double f) const {
  const SimPoint& a = running_->start;
  const SimPoint& b = block.target;
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

// Same-key pieces of a block part extend the last entry across advance calls; spots merge only
// when contiguous and at equal power.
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

// Splits the slice [from, to] over the block's equal power parts and shares dt out by overlap.
// With 2 parts, 0.25 to 0.75 and 100 µs, each part gets 50 µs. An unlit part clears the key, so
// the next lit piece opens a new entry.
void MotionExecutor::recordTravel(const MotionBlock& block, double from, double to, SimDuration dt,
                                  double rate) {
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

// When standing still in laser mode, only M3 burns, and not during a hold. Without laser mode, any
// spindle state other than off burns.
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

// 0 when a block is queued but has not started, because advance starts it at once. The time is
// rounded up to whole µs so that advancing by it reaches the block end.
std::optional<SimDuration> MotionExecutor::timeToBlockEnd() const {
  if (planner_.empty() || hold_) return std::nullopt;
  if (!running_) return SimDuration(0);
  const double remaining = ramps(planner_.front()) ? remainingRamp().seconds() * 1e6 * timeScale_
                                                   : durationUs(*running_) * (1 - running_->progress);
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
  if (ramps(block)) return advanceRamp(dt);
  const double total = durationUs(run);
  const double remaining = total * (1 - run.progress);
  const double rate = currentRate();
  // Also covers a zero total (timeScale 0 or rate 0): the block completes at once and uses no
  // time.
  if (remaining <= static_cast<double>(dt.count())) {
    const SimDuration used(std::llround(std::ceil(remaining)));
    recordTravel(block, run.progress, 1.0, used, rate);
    finishFront(rate);
    return used;
  }
  const double next = run.progress + static_cast<double>(dt.count()) / total;
  recordTravel(block, run.progress, next, dt, rate);
  run.progress = next;
  position_ = pointAt(block, next);
  return dt;
}

SimDuration MotionExecutor::advanceRamp(SimDuration dt) {
  const MotionBlock& block = planner_.front();
  Running& run = *running_;
  const SpeedRamp ramp = remainingRamp();
  const double usPerSecond = 1e6 * timeScale_;
  const double remainingUs = ramp.seconds() * usPerSecond;
  const double left = run.length * (1 - run.progress);
  // On completion, burns use the average speed over the rest of the block, and that speed also
  // sets the power left applied after motion.
  if (remainingUs <= static_cast<double>(dt.count())) {
    const SimDuration used(std::llround(std::ceil(remainingUs)));
    // M4 follows the speed: the stretch burns as at its average speed.
    const double average = ramp.seconds() > 0 ? left / ramp.seconds() * 60 : rateOf(block, run.start);
    recordTravel(block, run.progress, 1.0, used, average);
    speed_ = ramp.exitSpeed();
    finishFront(average);
    return used;
  }
  // The ramp works in simulated-machine seconds, so dt is divided by the time scale.
  const double seconds = static_cast<double>(dt.count()) / usPerSecond;
  double covered = 0;
  double speed = 0;
  ramp.after(seconds, covered, speed);
  const double next = run.length > 0 ? std::min(1.0, run.progress + covered / run.length) : 1.0;
  recordTravel(block, run.progress, next, dt, seconds > 0 ? covered / seconds * 60 : speed * 60);
  run.progress = next;
  speed_ = speed;
  position_ = pointAt(block, next);
  return dt;
}

void MotionExecutor::finishFront(double rate) {
  const MotionBlock& block = planner_.front();
  position_ = block.target;
  if (block.sourceEnd >= 0) lastSourceEnd_ = block.sourceEnd;
  appliedMode_ = block.spindle;
  // The last power part becomes the standing output, so a pause after this block keeps burning at
  // that value.
  appliedPower_ = blockPower(block, static_cast<double>(block.power.size() - 1), rate);
  planner_.pop_front();
  cornerLimit_.pop_front();
  running_.reset();
  if (planner_.empty()) speed_ = 0;
  // A finished braking block ends the jog cancel, dropping anything queued since.
  if (stopping_) {
    planner_.clear();
    cornerLimit_.clear();
    stopping_ = false;
  }
}

// The head stays where it is and recorded burns are kept.
void MotionExecutor::flush() {
  planner_.clear();
  cornerLimit_.clear();
  speed_ = 0;
  running_.reset();
  hold_ = false;
  stopping_ = false;
  lastBurnKey_ = 0;
}

void MotionExecutor::stopJog(double accelX, double accelY, double accelZ) {
  // Repeated cancels do not restart the braking.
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
  // The braking distance v²/2a is capped by what is left of the jog. Example: 1200 mm/min = 20
  // mm/s at 200 mm/s² gives 1 mm.
  const double brake =
      accel > 0 && std::isfinite(accel) ? std::min(remaining, speed * speed / (2 * accel)) : 0;
  if (brake < 1e-6) {
    flush();
    return;
  }
  // A block at half the speed covers the braking distance in the braking time.
  MotionBlock decel = *block;
  decel.target = {position_.x + ux * brake, position_.y + uy * brake, position_.z + uz * brake};
  // Uniform braking from v to 0 takes as long as covering the same distance at v/2.
  decel.feed = rate / 2;
  // M4 scales the power with the speed: on average half of what the full-speed move had.
  if (settings_.laserMode() && block->spindle == SpindleMode::dynamic && block->feed > 0) {
    for (double& power : decel.power) power *= decel.feed / block->feed;
  }
  planner_.clear();
  cornerLimit_.clear();
  running_.reset();
  speed_ = 0;
  planner_.push_back(decel);
  // A zero corner limit means the braking block ends at rest.
  cornerLimit_.push_back(0);
  stopping_ = true;
  lastBurnKey_ = 0;
}

void MotionExecutor::applySpindle(SpindleMode mode, double speed) {
  appliedMode_ = mode;
  // Clears the burn key so the next spot opens a new entry at the new power.
  appliedPower_ =
      mode == SpindleMode::off ? 0 : std::clamp(speed * spindleOverride / 100.0, 0.0, settings_.maxSpindle());
  lastBurnKey_ = 0;
}

double MotionExecutor::currentPower() const {
  if (running_ && !planner_.empty() && !hold_) {
    const MotionBlock& block = planner_.front();
    // The power part under the head: progress 0.6 on a 5-part block selects part 3.
    const double part = std::floor(running_->progress * static_cast<double>(block.power.size()));
    return blockPower(block, part, currentRate());
  }
  // Uses the same on-rule as recordSpot.
  const bool on = settings_.laserMode() ? appliedMode_ == SpindleMode::constant && !hold_
                                        : appliedMode_ != SpindleMode::off;
  return on ? appliedPower_ : 0;
}

}  // namespace orbel::sim
