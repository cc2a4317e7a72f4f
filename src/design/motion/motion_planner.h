#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "design/motion/gcode_move.h"
#include "design/motion/motion_profile.h"

namespace orbel {

// Times moves the way a GRBL 1.1 controller runs them, fed as fast as it takes them: a planner of
// `kBlocks` blocks including the running one, entry speeds bounded by junction deviation at each
// corner and by what the axes' accelerations allow to stop at the end of the planned blocks, and
// trapezoid speed profiles between junctions at 100 % overrides. Positions are counted in steps,
// as the controller does, so moves shorter than a step take no time.
class MotionPlanner {
 public:
  static constexpr int kBlocks = 15;

  // Called for every move as it finishes: when it started and how long it took, in seconds.
  using Observer = std::function<void(const GcodeMove& move, double startSeconds, double seconds)>;

  explicit MotionPlanner(const MotionProfile& profile, MotionPoint start = {});

  void setObserver(Observer observer) { observer_ = std::move(observer); }

  // Takes the next move of the program. Once the planner is full the oldest block runs first.
  void add(const GcodeMove& move);
  // Runs every planned block to a stop (the program's end).
  void finish();

  // Time of everything run so far.
  double seconds() const { return now_; }

 private:
  struct Block {
    GcodeMove move;
    double length = 0;       // mm, from the step counts
    double nominalSq = 0;    // (mm/s)²
    double accel = 0;        // mm/s² along the move
    double maxEntrySq = 0;   // junction and nominal speeds bound the entry
    double stopEntrySq = 0;  // the fastest entry that still stops by the end of the planned blocks
  };

  void plan(const GcodeMove& move);
  void runFront();
  void drain();
  void report(const GcodeMove& move, double seconds);
  Block& at(int index) { return ring_[static_cast<std::size_t>((head_ + index) % kRing)]; }

  static constexpr int kRing = kBlocks + 1;

  double junctionDeviation_;
  std::array<double, 3> stepsPerMm_;
  std::array<double, 3> maxRate_;  // mm/s
  std::array<double, 3> accel_;    // mm/s²
  std::array<std::int64_t, 3> steps_{};
  std::array<double, 3> previousUnit_{};
  double previousNominalSq_ = 0;

  std::array<Block, kRing> ring_{};
  int head_ = 0;
  int count_ = 0;
  double frontEntrySq_ = 0;  // speed² at which the oldest block starts
  double now_ = 0;
  Observer observer_;
};

}  // namespace orbel
