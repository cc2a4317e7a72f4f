/*
 * Plans how the head covers the rest of one block at constant acceleration: a ramp from the entry
 * speed to a peak, a cruise at the peak, and a brake to the exit speed. The constructor picks the
 * profile and times each phase once. after() then reads position and speed off that profile for
 * any instant.
 */
#include "sim/speed_ramp.h"

#include <algorithm>
#include <cmath>

namespace orbel::sim {

SpeedRamp::SpeedRamp(double speedNow, double cruise, double exit, double accel, double distance) {
  start_ = std::max(0.0, speedNow);
  accel_ = std::max(accel, 1e-9);
  distance = std::max(0.0, distance);
  cruise = std::max(cruise, 1e-9);
  // The end speed cannot be more than the distance lets the head gain, nor less than it can shed.
  const double gain = 2 * accel_ * distance;
  exit =
      std::clamp(exit, std::sqrt(std::max(0.0, start_ * start_ - gain)), std::sqrt(start_ * start_ + gain));
  exit_ = exit;
  // `meet` is the squared speed at which a speed-up from start_ and a brake to the exit cross. If
  // it reaches cruise² a cruise phase fits; otherwise the profile is a triangle peaking at
  // sqrt(meet).
  const double meet = 0.5 * (start_ * start_ + exit * exit) + accel_ * distance;
  if (start_ > cruise) {
    // Entered above the cruising speed (an override went down): slow to it, or brake throughout.
    const double down = (start_ * start_ - cruise * cruise) / (2 * accel_);
    const double brake = (cruise * cruise - exit * exit) / (2 * accel_);
    if (exit <= cruise && down + brake <= distance) {
      peak_ = cruise;
      rampDistance_ = down;
      cruiseDistance_ = distance - down - brake;
    } else {
      peak_ = start_;
      rampDistance_ = 0;
      // The head holds start_ and brakes straight to the exit; the cruise part is whatever
      // distance that braking leaves.
      cruiseDistance_ = std::max(0.0, distance - (start_ * start_ - exit * exit) / (2 * accel_));
    }
  } else if (meet >= cruise * cruise) {
    peak_ = cruise;
    rampDistance_ = (cruise * cruise - start_ * start_) / (2 * accel_);
    cruiseDistance_ =
        std::max(0.0, distance - rampDistance_ - (cruise * cruise - exit * exit) / (2 * accel_));
  } else {
    peak_ = std::sqrt(meet);
    rampDistance_ = (meet - start_ * start_) / (2 * accel_);
    cruiseDistance_ = 0;
  }
  rampTime_ = std::fabs(peak_ - start_) / accel_;
  cruiseTime_ = peak_ > 0 ? cruiseDistance_ / peak_ : 0;
  brakeTime_ = std::max(0.0, peak_ - exit_) / accel_;
}

void SpeedRamp::after(double t, double& distance, double& speed) const {
  t = std::max(0.0, t);
  if (t < rampTime_) {
    const double a = peak_ >= start_ ? accel_ : -accel_;
    speed = start_ + a * t;
    distance = 0.5 * (start_ + speed) * t;
    return;
  }
  t -= rampTime_;
  if (t < cruiseTime_) {
    speed = peak_;
    distance = rampDistance_ + peak_ * t;
    return;
  }
  // The clamp makes a t past seconds() report the block's end: the exit speed and the full
  // distance.
  t = std::min(t - cruiseTime_, brakeTime_);
  speed = peak_ - accel_ * t;
  distance = rampDistance_ + cruiseDistance_ + 0.5 * (peak_ + speed) * t;
}

}  // namespace orbel::sim
