#pragma once

#include "sim/burn_segment.h"
#include "sim/grbl_settings.h"
#include "sim/motion_block.h"
#include "sim/speed_ramp.h"

#include <deque>
#include <optional>
#include <vector>

namespace orbel::sim {

// GRBL's planner and stepper in simulated time; every stretch travelled with the laser on goes to the
// burn map. Without `accelerate` blocks run one after another at their nominal rate. With it, feed
// and rapid moves speed up and slow down at the axes' accelerations ($120-$122): corners are taken
// at the speed junction deviation ($11) allows, and the head always keeps enough room to stop by
// the end of the blocks queued so far, as the controller's look-ahead does. Jogs and homing keep
// their nominal rate either way.
class MotionExecutor {
 public:
  static constexpr int kPlannerBlocks = 15;

  MotionExecutor(const GrblSettings& settings, double timeScale, bool accelerate = false);

  int freeBlocks() const;
  bool full() const { return freeBlocks() == 0; }
  // No block queued or running.
  bool idle() const { return planner_.empty(); }
  void push(const MotionBlock& block);

  // Runs motion for `dt`. Stops early at the end of a block so the caller can refill the planner:
  // returns the time actually used.
  SimDuration advance(SimDuration dt);
  // Time until the running block ends; none when nothing moves.
  std::optional<SimDuration> timeToBlockEnd() const;

  // A hold stops the head where it is; it starts again from rest.
  void setHold(bool hold) {
    hold_ = hold;
    if (hold) speed_ = 0;
  }
  bool holding() const { return hold_; }
  // Stops at once where the head is and forgets every queued block.
  void flush();
  // Jog cancel: the head decelerates along its path at the axes' accelerations (mm/s²) and stops;
  // then every block, including any queued meanwhile, is dropped. Until then the jog is running.
  void stopJog(double accelX, double accelY, double accelZ);
  bool stoppingJog() const { return stopping_; }

  // The spindle output switched by M3/M4/M5 when nothing moves (synchronised lines).
  void applySpindle(SpindleMode mode, double speed);

  const SimPoint& position() const { return position_; }
  void setPosition(const SimPoint& p) { position_ = p; }
  const MotionBlock* current() const { return planner_.empty() ? nullptr : &planner_.front(); }
  double currentRate() const;   // mm/min, 0 when not moving
  double currentPower() const;  // S units at the laser right now
  std::int64_t lastSourceEnd() const { return lastSourceEnd_; }
  void resetSourceEnd() { lastSourceEnd_ = -1; }

  int feedOverride = 100;
  int rapidOverride = 100;
  int spindleOverride = 100;

  const std::vector<BurnSegment>& burns() const { return burns_; }
  void clearBurns() { burns_.clear(); }

 private:
  struct Running {
    SimPoint start;
    double length = 0;
    double rate = 0;      // mm/min
    double progress = 0;  // 0..1
    std::uint64_t serial = 0;
  };

  void startFront();
  SimDuration advanceRamp(SimDuration dt);
  // The running block has reached its target: it leaves the planner.
  void finishFront(double rate);
  bool ramps(const MotionBlock& block) const;
  // Nominal rate of a block started at `from`, mm/min, overrides applied.
  double rateOf(const MotionBlock& block, const SimPoint& from) const;
  double accelAlong(const SimPoint& from, const SimPoint& to) const;
  // Start point of the k-th queued block.
  SimPoint startOf(std::size_t k) const;
  // The fastest the running block may end at, mm/s, so that every queued block can still stop.
  double plannedExitSpeed() const;
  // The speed profile of what is left of the running block (with `accelerate`).
  SpeedRamp remainingRamp() const;
  double blockPower(const MotionBlock& block, double part, double rate) const;
  double durationUs(const Running& run) const;
  void recordTravel(const MotionBlock& block, double from, double to, SimDuration dt, double rate);
  void recordSpot(SimDuration dt);
  SimPoint pointAt(const MotionBlock& block, double f) const;
  void appendBurn(const BurnSegment& piece, std::uint64_t key);

  const GrblSettings& settings_;
  double timeScale_;
  bool accelerate_;
  std::deque<MotionBlock> planner_;
  // Beside each queued block: the highest speed its corner with the block before allows, mm/s.
  std::deque<double> cornerLimit_;
  double speed_ = 0;  // mm/s, with `accelerate`
  std::optional<Running> running_;
  SimPoint position_;
  bool hold_ = false;
  bool stopping_ = false;
  SpindleMode appliedMode_ = SpindleMode::off;
  double appliedPower_ = 0;
  std::int64_t lastSourceEnd_ = -1;
  std::uint64_t serial_ = 0;
  std::vector<BurnSegment> burns_;
  std::uint64_t lastBurnKey_ = 0;  // which block part the last burn entry belongs to; 0 = a spot
};

}  // namespace orbel::sim
