#pragma once

#include "sim/burn_segment.h"
#include "sim/grbl_settings.h"
#include "sim/motion_block.h"

#include <deque>
#include <optional>
#include <vector>

namespace orbel::sim {

// GRBL's planner and stepper, without an acceleration model: blocks run one after another at their
// nominal rate in simulated time, and every stretch travelled with the laser on goes to the burn map.
class MotionExecutor {
 public:
  static constexpr int kPlannerBlocks = 15;

  MotionExecutor(const GrblSettings& settings, double timeScale);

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

  void setHold(bool hold) { hold_ = hold; }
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
  double blockPower(const MotionBlock& block, double part, double rate) const;
  double durationUs(const Running& run) const;
  void recordTravel(const MotionBlock& block, double from, double to, SimDuration dt);
  void recordSpot(SimDuration dt);
  SimPoint pointAt(const MotionBlock& block, double f) const;
  void appendBurn(const BurnSegment& piece, std::uint64_t key);

  const GrblSettings& settings_;
  double timeScale_;
  std::deque<MotionBlock> planner_;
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
