#pragma once

namespace orbel {

// The process-wide flattening tolerance: the largest distance, in millimetres, allowed between
// a curve and the polyline that replaces it. Set by the settings holder at start-up and on
// every change of the setting.
class CurveTolerance {
 public:
  static constexpr double kDefaultMm = 0.05;
  static constexpr double kMinMm = 0.005;
  static constexpr double kMaxMm = 0.5;

  static double mm();
  // Clamped to 0.005..0.5; a value that is not finite is ignored.
  static void setMm(double value);
};

}  // namespace orbel
