/*
 * Converts between group settings values and the texts their fields show or accept. Each reader
 * returns nothing for text it rejects, letting the dialog's handlers keep the last good value. The
 * scan slider maps steps 0 to 15 linearly onto 0.05 to 0.2 mm, 0.01 mm per step.
 */
#include "features/home/group_settings_form.h"

#include <algorithm>
#include <cmath>

namespace orbel {

QString GroupSettingsForm::speedText(double mmPerMin, UnitSystem unit) {
  return QString::number(fromMmPerMin(unit, mmPerMin), 'f', unit == UnitSystem::mmPerSec ? 1 : 0);
}

QString GroupSettingsForm::speedSuffix(UnitSystem unit) {
  return unit == UnitSystem::mmPerSec ? QStringLiteral("mm/s") : QStringLiteral("mm/min");
}

std::optional<double> GroupSettingsForm::readNumber(const QString& text) {
  bool ok = false;
  // A comma is read as a decimal point, so "1,5" gives 1.5. Non-finite results are rejected as
  // well as text that fails to parse.
  const double v = QString(text).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> GroupSettingsForm::readSpeed(const QString& text, UnitSystem unit) {
  const auto v = readNumber(text);
  // Zero and negative speeds are rejected before conversion, so the stored feed always stays above
  // 0.
  if (!v || *v <= 0) return std::nullopt;
  return toMmPerMin(unit, *v);
}

std::optional<int> GroupSettingsForm::readLoops(const QString& text) {
  bool ok = false;
  // Only a plain integer is accepted: "2.5" and "2,5" both fail, as do 0 and negative counts.
  const int v = text.trimmed().toInt(&ok);
  if (!ok || v <= 0) return std::nullopt;
  return v;
}

double GroupSettingsForm::shownScanInterval(double mm) {
  // Values outside the slider's range are clamped, and a non-finite value shows as the minimum,
  // 0.05.
  return std::isfinite(mm) ? std::clamp(mm, kScanMin, kScanMax) : kScanMin;
}

int GroupSettingsForm::scanStep(double mm) {
  // Example: 0.12 mm gives t = 0.07 / 0.15 ≈ 0.467, and 0.467 × 15 ≈ 7, so step 7.
  const double t = (shownScanInterval(mm) - kScanMin) / (kScanMax - kScanMin);
  return static_cast<int>(std::lround(t * kScanSteps));
}

double GroupSettingsForm::scanIntervalAt(int step) {
  const int s = std::clamp(step, 0, kScanSteps);
  // The step is clamped to 0..15 first. Step 7 gives 0.05 + 0.15 × 7 / 15 = 0.12 mm, which is the
  // inverse of scanStep.
  return kScanMin + (kScanMax - kScanMin) * s / kScanSteps;
}

QString GroupSettingsForm::summary(const GroupSettings& s) {
  // The feed is shown raw in mm/min with no decimals whatever the unit setting, and the power is
  // rounded to a whole percent.
  return QStringLiteral("F%1 P%2%")
      .arg(QString::number(s.feedRate, 'f', 0), QString::number(s.power, 'f', 0));
}

}  // namespace orbel
