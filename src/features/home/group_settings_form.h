#pragma once

#include <QString>
#include <optional>

#include "core/units/unit_system.h"
#include "design/model/design_group.h"

namespace orbel {

// The texts and range checks of the group settings dialog, apart from its widgets: what each
// field shows for a setting and what a typed text stores (nothing when it is out of range).
class GroupSettingsForm {
 public:
  static constexpr double kScanMin = 0.05;
  static constexpr double kScanMax = 0.2;
  static constexpr int kScanSteps = 15;

  // The feed in the unit of the settings: no decimals for mm/min, one for mm/s.
  static QString speedText(double mmPerMin, UnitSystem unit);
  static QString speedSuffix(UnitSystem unit);
  // A number above 0 in the settings' unit, back in mm/min.
  static std::optional<double> readSpeed(const QString& text, UnitSystem unit);
  // A whole number above 0.
  static std::optional<int> readLoops(const QString& text);
  // Any number (overscan, Z positions, M7/M8 times).
  static std::optional<double> readNumber(const QString& text);
  static QString oneDecimal(double v) { return QString::number(v, 'f', 1); }
  // The scan interval limited to the slider's range, and the slider position (0..15) for it.
  static double shownScanInterval(double mm);
  static int scanStep(double mm);
  static double scanIntervalAt(int step);
  static QString scanText(double mm) { return QString::number(mm, 'f', 2) + QStringLiteral(" mm"); }
  static QString powerText(double percent) { return QString::number(percent, 'f', 0) + QLatin1Char('%'); }
  // Whether the group shows the fill-dependent rows (scan interval, direction, constant speed).
  static bool showsScanRows(GroupType type, const GroupSettings& s) {
    return type == GroupType::image || s.fill;
  }
  // The group row's second line: "F" feed " P" power "%".
  static QString summary(const GroupSettings& s);
};

}  // namespace orbel
