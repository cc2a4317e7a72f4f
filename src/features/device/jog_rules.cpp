/*
 * Converts jog step sizes and feeds between typed text, stored millimetre values and shown text,
 * keeping each within the limits in JogRules. Parsing uses the C locale, so a decimal point is
 * needed whatever the user's language. Empty, non-numeric, NaN or infinite input gives none.
 */
#include "features/device/jog_rules.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace orbel {

namespace {

std::optional<double> parseNumber(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = QLocale::c().toDouble(trimmed, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

const std::vector<double>& JogRules::stepPresets() {
  static const std::vector<double> presets{0.1, 0.5, 1, 2, 5, 10, 50};
  return presets;
}

std::optional<double> JogRules::parseStep(const QString& text) {
  const std::optional<double> value = parseNumber(text);
  // The 1e-9 tolerance accepts values a hair past a bound because of float rounding, and such
  // values are returned unclamped.
  if (!value || *value < kMinStepMm - 1e-9 || *value > kMaxStepMm + 1e-9) return std::nullopt;
  return *value;
}

QString JogRules::formatStep(double mm) {
  // Examples: 2.0 gives "2"; 0.5 gives "0.50", trimmed to "0.5"; 0.123 rounds to "0.12".
  if (std::abs(mm - std::round(mm)) < 1e-9) return QString::number(static_cast<long long>(std::round(mm)));
  QString text = QString::number(mm, 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

double JogRules::modifiedStep(double mm, bool shift, bool control) {
  double step = mm;
  if (shift) step *= 10;
  if (control) step /= 10;
  // The modifiers cancel each other: 1 mm with both Shift and Ctrl stays 1 mm. 100 mm with Shift
  // is clamped to 500.
  return std::clamp(step, kMinStepMm, kMaxStepMm);
}

QString JogRules::formatFeed(UnitSystem unit, double mmPerMin) {
  const double shown = fromMmPerMin(unit, mmPerMin);
  return unit == UnitSystem::mmPerSec ? QString::number(shown, 'f', 1)
                                      : QString::number(std::round(shown), 'f', 0);
}

std::optional<double> JogRules::parseFeed(UnitSystem unit, const QString& text) {
  const std::optional<double> value = parseNumber(text);
  if (!value) return std::nullopt;
  const double mmPerMin = toMmPerMin(unit, *value);
  // The bounds as shown in mm/s are rounded (16.7, 166.7): accept them as the bounds.
  const double slack = unit == UnitSystem::mmPerSec ? 0.05 * 60 : 0.5;
  // In mm/s the slack is 3 mm/min, so 166.7 mm/s (10002 mm/min) is accepted and clamped to 10000.
  // In mm/min, 999.6 is accepted as 1000.
  if (mmPerMin < kMinFeed - slack || mmPerMin > kMaxFeed + slack) return std::nullopt;
  return clampFeed(mmPerMin);
}

double JogRules::clampFeed(double mmPerMin) {
  return std::clamp(mmPerMin, kMinFeed, kMaxFeed);
}

QString JogRules::unitLabel(UnitSystem unit) {
  return unit == UnitSystem::mmPerSec ? QStringLiteral("mm/s") : QStringLiteral("mm/min");
}

}  // namespace orbel
