/*
 * Pure rules the settings rows apply to typed text and slider positions. Text is parsed once,
 * non-finite values are either rejected or mapped to a default, and each value is clamped to its
 * row's range before it is committed. Slider indices and values convert both ways in fixed steps.
 */
#include "core/settings/settings_row_rules.h"

#include <algorithm>
#include <cmath>

#include "core/settings/settings_number_text.h"

namespace orbel::settings_rows {

namespace {

// Turns inf and nan into none, so rows using it keep their current value instead of committing
// them.
std::optional<double> finiteNumber(const QString& text) {
  const std::optional<double> value = parseTypedNumber(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

}  // namespace

ParkingLocation commitParking(const ParkingLocation& current, const ParkingArea& area, const QString& xText,
                              const QString& yText) {
  const QPointF resolved = current.resolve(area.size());
  // The upper bound is kept at least 0 because std::clamp needs low <= high; a negative width pins
  // X to 0.
  const double x = std::clamp(finiteNumber(xText).value_or(resolved.x()), 0.0, std::max(0.0, area.width));
  const double y = std::clamp(finiteNumber(yText).value_or(resolved.y()), 0.0, std::max(0.0, area.height));
  // Compared as shown, not exactly: a preset resolving to x 12.341 shows "12.34", so retyping
  // "12.34" keeps the preset.
  if (current.anchor != ParkingAnchor::custom && formatFieldNumber(x) == formatFieldNumber(resolved.x()) &&
      formatFieldNumber(y) == formatFieldNumber(resolved.y())) {
    return current;
  }
  return {ParkingAnchor::custom, x, y};
}

bool parkingFieldAcceptable(const QString& text, double limit) {
  const std::optional<double> value = finiteNumber(text);
  return value && *value >= 0.0 && *value <= limit;
}

double commitCurveTolerance(double mm) {
  if (!std::isfinite(mm)) return kToleranceDefaultMm;
  return std::clamp(mm, kToleranceMinMm, kToleranceMaxMm);
}

// Unlike the other text rules this accepts inf and nan; they reach commitCurveTolerance and give
// the 0.05 default rather than a clamped bound.
double commitCurveToleranceText(const QString& text, double current) {
  const std::optional<double> value = parseTypedNumber(text);
  return commitCurveTolerance(value.value_or(current));
}

bool toleranceFieldAcceptable(const QString& text) {
  const std::optional<double> value = finiteNumber(text);
  return value && *value >= kToleranceMinMm && *value <= kToleranceMaxMm;
}

int toleranceSliderIndex(double mm) {
  // Steps are 0.005 mm from 0.005, so 0.05 gives round(9.0) = 9 and 0.5 gives 99.
  const double index = std::round((commitCurveTolerance(mm) - kToleranceMinMm) / kToleranceMinMm);
  return std::clamp(static_cast<int>(index), 0, kToleranceSliderSteps);
}

double toleranceAtSliderIndex(int index) {
  // Computed from the index, not summed, so 9 gives exactly the 0.05 that Default stores.
  const int clamped = std::clamp(index, 0, kToleranceSliderSteps);
  return (clamped + 1) / 200.0;
}

QString toleranceLabel(double mm) {
  return formatShortNumber(mm) + QStringLiteral("mm");
}

int commitRateLimit(double kbps) {
  if (std::isnan(kbps)) return kRateDefaultKbps;
  return static_cast<int>(std::clamp(std::round(kbps), double{kRateMinKbps}, double{kRateMaxKbps}));
}

int commitRateLimitText(const QString& text, int current) {
  const std::optional<double> value = finiteNumber(text);
  return commitRateLimit(value.value_or(current));
}

bool rateFieldAcceptable(const QString& text) {
  const std::optional<double> value = finiteNumber(text);
  return value && *value >= kRateMinKbps && *value <= kRateMaxKbps;
}

int rateSliderIndex(int kbps) {
  const int clamped = std::clamp(kbps, kRateMinKbps, kRateMaxKbps);
  // Adding 2 before the integer division rounds to the nearest step: 52 gives 49/5 = 9 (50 KB/s),
  // and 53 gives 50/5 = 10 (55 KB/s).
  return (clamped - kRateMinKbps + 2) / 5;  // nearest step
}

int rateAtSliderIndex(int index) {
  return kRateMinKbps + 5 * std::clamp(index, 0, kRateSliderSteps);
}

QString rateLabel(int kbps) {
  return QString::number(kbps) + QStringLiteral(" KB/s");
}

int languageIndex(const std::optional<QString>& locale) {
  if (!locale) return 0;
  for (std::size_t i = 0; i < kLanguageOptions.size(); ++i) {
    // Entry 0 is "Follow system", so list position i is entry i + 1.
    if (*locale == QLatin1String(kLanguageOptions[i].code)) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::optional<QString> languageAt(int index) {
  if (index < 1 || index > static_cast<int>(kLanguageOptions.size())) return std::nullopt;
  return QString::fromLatin1(kLanguageOptions[static_cast<std::size_t>(index) - 1].code);
}

}  // namespace orbel::settings_rows
