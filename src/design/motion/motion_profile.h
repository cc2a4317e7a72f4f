#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orbel {

class GrblConfig;
struct GrblProfile;

// The controller settings that decide how long a program takes: what the planner of a GRBL 1.1
// controller needs to plan and time its moves. Rates in mm/min and accelerations in mm/s² as the
// controller lists them; axes X, Y, Z.
struct MotionProfile {
  double junctionDeviationMm = 0.010;                          // $11
  double arcToleranceMm = 0.002;                               // $12
  bool laserMode = true;                                       // $32
  std::array<double, 3> stepsPerMm = {80, 80, 80};             // $100-$102
  std::array<double, 3> maxRateMmPerMin = {6000, 6000, 1000};  // $110-$112
  std::array<double, 3> accelMmPerS2 = {1000, 1000, 100};      // $120-$122

  bool operator==(const MotionProfile&) const = default;

  // The settings of the maker's boards as they leave the factory; the program assumes them for an
  // engraver it has not seen.
  static MotionProfile makerDefault();
  // The maker's defaults with every setting the listing carries as a usable number in its place
  // (a zero or negative rate, acceleration or step count would stall the planner and is ignored).
  static MotionProfile fromConfig(const GrblConfig& config);
  // The same from the text of a "$$" listing, one "$N=value" a line; other lines are skipped.
  static MotionProfile fromListing(std::string_view text);
  // The maker's defaults with the accelerations of a profile kept from an earlier connection.
  static MotionProfile fromCachedProfile(const GrblProfile& profile);

  // Sets one numbered setting; false when the number does not matter here or the value is unusable.
  bool apply(int number, double value);
};

}  // namespace orbel
