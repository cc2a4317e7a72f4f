#pragma once

namespace orbel::sim {

// How the head covers what is left of a block with acceleration: from its speed now it speeds up
// (or slows down) toward the block's cruising speed, runs, and brakes to the speed the planner
// wants at the block's end. mm, seconds, mm/s, mm/s².
class SpeedRamp {
 public:
  SpeedRamp(double speedNow, double cruise, double exit, double accel, double distance);

  double seconds() const { return rampTime_ + cruiseTime_ + brakeTime_; }
  double exitSpeed() const { return exit_; }

  // Distance covered and speed reached `t` seconds into the ramp (t below seconds()).
  void after(double t, double& distance, double& speed) const;

 private:
  double start_ = 0;
  double peak_ = 0;
  double exit_ = 0;
  double accel_ = 0;
  double rampDistance_ = 0;
  double cruiseDistance_ = 0;
  double rampTime_ = 0;
  double cruiseTime_ = 0;
  double brakeTime_ = 0;
};

}  // namespace orbel::sim
