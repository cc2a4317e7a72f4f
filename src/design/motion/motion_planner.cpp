#include "design/motion/motion_planner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbel {

namespace {

// The controller never plans a move slower than this, mm/min.
constexpr double kMinimumFeedMmPerMin = 1.0;
constexpr double kStraight = 0.999999;

// The least of `limits[i] / |unit[i]|` over the axes the direction moves: what a per-axis limit
// allows along it.
double limitAlong(const std::array<double, 3>& limits, const double* unit) {
  double limit = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < 3; ++i) {
    if (unit[i] != 0) limit = std::min(limit, limits[i] / std::fabs(unit[i]));
  }
  return limit;
}

// Time of a move of `length` at acceleration `accel`, entered at v0, left at v1, cruising at vn at
// most: accelerate, cruise, decelerate. Speeds are given squared.
double trapezoidSeconds(double v0Sq, double v1Sq, double vnSq, double accel, double length) {
  if (length <= 0) return 0;
  vnSq = std::max({vnSq, v0Sq, v1Sq});
  // A block entered faster than it can shed: it brakes all the way.
  v1Sq = std::max(v1Sq, v0Sq - 2 * accel * length);
  v1Sq = std::min(v1Sq, v0Sq + 2 * accel * length);
  const double v0 = std::sqrt(v0Sq);
  const double v1 = std::sqrt(v1Sq);
  const double peakSq = 0.5 * (v0Sq + v1Sq) + accel * length;
  if (peakSq >= vnSq) {
    const double vn = std::sqrt(vnSq);
    const double ramps = (vnSq - v0Sq) / (2 * accel) + (vnSq - v1Sq) / (2 * accel);
    return (vn - v0) / accel + (vn - v1) / accel + std::max(0.0, length - ramps) / vn;
  }
  const double peak = std::sqrt(peakSq);
  return (2 * peak - v0 - v1) / accel;
}

}  // namespace

MotionPlanner::MotionPlanner(const MotionProfile& profile, MotionPoint start)
    : junctionDeviation_(std::max(0.0, profile.junctionDeviationMm)), stepsPerMm_(profile.stepsPerMm) {
  for (std::size_t i = 0; i < 3; ++i) {
    maxRate_[i] = profile.maxRateMmPerMin[i] / 60.0;
    accel_[i] = profile.accelMmPerS2[i];
  }
  const double at[3] = {start.x, start.y, start.z};
  for (std::size_t i = 0; i < 3; ++i) steps_[i] = std::llround(at[i] * stepsPerMm_[i]);
}

void MotionPlanner::report(const GcodeMove& move, double seconds) {
  if (observer_) observer_(move, now_, seconds);
  now_ += seconds;
}

void MotionPlanner::add(const GcodeMove& move) {
  switch (move.kind) {
    case GcodeMove::Kind::rapid:
    case GcodeMove::Kind::feed:
      plan(move);
      return;
    case GcodeMove::Kind::dwell:
      drain();
      report(move, std::max(0.0, move.dwellSeconds));
      return;
    case GcodeMove::Kind::sync:
      drain();
      report(move, 0);
      return;
  }
}

void MotionPlanner::finish() {
  drain();
}

void MotionPlanner::drain() {
  while (count_ > 0) runFront();
}

void MotionPlanner::plan(const GcodeMove& move) {
  const double target[3] = {move.to.x, move.to.y, move.to.z};
  std::array<std::int64_t, 3> next{};
  double delta[3];
  double lengthSq = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    next[i] = std::llround(target[i] * stepsPerMm_[i]);
    delta[i] = static_cast<double>(next[i] - steps_[i]) / stepsPerMm_[i];
    lengthSq += delta[i] * delta[i];
  }
  if (lengthSq == 0) {
    // Not a single step: the controller drops the move.
    report(move, 0);
    return;
  }
  if (count_ == kBlocks) runFront();
  steps_ = next;

  Block& b = at(count_);
  b.move = move;
  b.length = std::sqrt(lengthSq);
  double unit[3];
  for (std::size_t i = 0; i < 3; ++i) unit[i] = delta[i] / b.length;
  b.accel = limitAlong(accel_, unit);
  const double rate = limitAlong(maxRate_, unit);
  double nominal = move.kind == GcodeMove::Kind::rapid ? rate : std::min(move.feedMmPerMin / 60.0, rate);
  nominal = std::max(nominal, kMinimumFeedMmPerMin / 60.0);
  b.nominalSq = nominal * nominal;

  if (count_ == 0) {
    // The machine stands still when nothing is planned: the block starts from rest.
    b.maxEntrySq = 0;
  } else {
    // Junction deviation: the corner is taken at the speed whose centripetal acceleration, on a
    // circle touching both moves `junctionDeviation_` from the corner, the axes can give.
    const double cosTheta =
        -(previousUnit_[0] * unit[0] + previousUnit_[1] * unit[1] + previousUnit_[2] * unit[2]);
    double junctionSq = 0;
    if (cosTheta > kStraight) {
      junctionSq = 0;  // a reversal stops
    } else if (cosTheta < -kStraight) {
      junctionSq = std::numeric_limits<double>::infinity();  // straight on
    } else {
      double turn[3];
      double turnLength = 0;
      for (std::size_t i = 0; i < 3; ++i) {
        turn[i] = unit[i] - previousUnit_[i];
        turnLength += turn[i] * turn[i];
      }
      turnLength = std::sqrt(turnLength);
      for (double& t : turn) t /= turnLength;
      const double sinHalf = std::sqrt(0.5 * (1.0 - cosTheta));
      junctionSq = std::max(0.0, limitAlong(accel_, turn) * junctionDeviation_ * sinHalf / (1.0 - sinHalf));
    }
    b.maxEntrySq = std::min({junctionSq, b.nominalSq, previousNominalSq_});
  }
  for (std::size_t i = 0; i < 3; ++i) previousUnit_[i] = unit[i];
  previousNominalSq_ = b.nominalSq;

  // Backward: the new block must stop at its end; each earlier one may now enter faster. A block
  // whose bound does not change leaves every earlier bound as it was.
  b.stopEntrySq = std::min(b.maxEntrySq, 2 * b.accel * b.length);
  ++count_;
  for (int i = count_ - 2; i >= 1; --i) {
    Block& earlier = at(i);
    const double bound =
        std::min(earlier.maxEntrySq, at(i + 1).stopEntrySq + 2 * earlier.accel * earlier.length);
    if (bound == earlier.stopEntrySq) break;
    earlier.stopEntrySq = bound;
  }
  if (count_ == 1) frontEntrySq_ = 0;
}

void MotionPlanner::runFront() {
  const Block& b = at(0);
  const double reachSq = frontEntrySq_ + 2 * b.accel * b.length;
  const double exitSq = count_ > 1 ? std::min(at(1).stopEntrySq, reachSq) : 0.0;
  const double seconds = trapezoidSeconds(frontEntrySq_, exitSq, b.nominalSq, b.accel, b.length);
  report(b.move, seconds);
  frontEntrySq_ = exitSq;
  head_ = (head_ + 1) % kRing;
  --count_;
}

}  // namespace orbel
