#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/units/unit_system.h"

namespace orbel {

// The numbers of the jog pad: step sizes and the jog feed, as typed and as shown.
struct JogRules {
  static constexpr double kMinStepMm = 0.01;
  static constexpr double kMaxStepMm = 500.0;
  static constexpr double kMinFeed = 1000.0;  // mm/min
  static constexpr double kMaxFeed = 10000.0;
  static constexpr int kFeedSliderStep = 500;  // mm/min per slider step in mm/min

  static const std::vector<double>& stepPresets();
  // A typed step in mm, or none when it is no number or lies outside 0.01 to 500.
  static std::optional<double> parseStep(const QString& text);
  // Whole numbers without decimals, others with at most 2 decimals and no trailing zeros.
  static QString formatStep(double mm);
  // Shift multiplies a step by 10 and Ctrl divides it by 10, within the allowed range.
  static double modifiedStep(double mm, bool shift, bool control);

  // The feed in the user's unit: mm/min without decimals, mm/s with one.
  static QString formatFeed(UnitSystem unit, double mmPerMin);
  // A typed feed, in mm/min, or none when it is no number or outside 1000 to 10000 mm/min
  // (rounded as shown, so the bounds typed as shown are accepted).
  static std::optional<double> parseFeed(UnitSystem unit, const QString& text);
  // A stored feed held to the allowed range.
  static double clampFeed(double mmPerMin);
  // The unit's label, "mm/min" or "mm/s".
  static QString unitLabel(UnitSystem unit);
};

}  // namespace orbel
