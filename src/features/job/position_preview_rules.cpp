/*
 * Pure functions behind the position preview: they turn stored jog-preview defaults into safe
 * starting values and back, choose and label step sizes, parse typed loop counts, convert power to
 * an S word, map feed and power to and from slider positions, and test a rectangle against the
 * work area. None of them keeps state, so the dialog may call them in any order.
 */
#include "features/job/position_preview_rules.h"

#include <algorithm>
#include <cmath>

#include "design/gcode/job_bounds.h"

namespace orbel {

namespace {

// Steps are compared within 1e-9 instead of with ==, so a value that differs from a choice only by
// floating-point rounding still counts as that choice.
bool isStep(double v) {
  return std::any_of(PositionPreviewRules::kSteps.begin(), PositionPreviewRules::kSteps.end(),
                     [v](double s) { return std::abs(s - v) < 1e-9; });
}

}  // namespace

PositionPreviewRules::Values PositionPreviewRules::initial(const JogPreviewDefaults& d) {
  Values v;
  v.step = isStep(d.stepMm) ? d.stepMm : 1;
  v.loops = std::clamp(d.loops, 1, kMaxLoops);
  // A NaN, infinite, zero or negative feed falls back to kDefaultFeed; a non-finite power is
  // caught before std::clamp, which would pass NaN through unchanged.
  v.feed = std::isfinite(d.feedMmPerMin) && d.feedMmPerMin > 0 ? d.feedMmPerMin : kDefaultFeed;
  v.powerPct = std::isfinite(d.powerPct) ? std::clamp(d.powerPct, 0.0, kMaxPowerPct) : 0.0;
  v.clockwise = d.clockwise;
  return v;
}

JogPreviewDefaults PositionPreviewRules::stored(const Values& v, const JogPreviewDefaults& before) {
  JogPreviewDefaults out = before;
  out.stepMm = v.step;
  out.loops = v.loops;
  out.feedMmPerMin = v.feed;
  out.powerPct = v.powerPct;
  out.clockwise = v.clockwise;
  return out;
}

double PositionPreviewRules::nextStep(double step, bool larger) {
  const auto it =
      std::find_if(kSteps.begin(), kSteps.end(), [step](double s) { return std::abs(s - step) < 1e-9; });
  // An unknown step resets to 1 mm; at either end the same step comes back, e.g. nextStep(50,
  // true) is 50 and nextStep(0.1, false) is 0.1.
  if (it == kSteps.end()) return 1;
  if (larger) return std::next(it) == kSteps.end() ? *it : *std::next(it);
  return it == kSteps.begin() ? *it : *std::prev(it);
}

QString PositionPreviewRules::stepText(double step) {
  // Whole steps get no decimals and others one: 2 gives "2mm", 0.5 gives "0.5mm".
  const bool whole = std::abs(step - std::round(step)) < 1e-9;
  return QString::number(step, 'f', whole ? 0 : 1) + QStringLiteral("mm");
}

std::optional<int> PositionPreviewRules::loopsFromText(const QString& text) {
  bool ok = false;
  // Parsing as long long lets a large number such as 100000 parse and then clamp to 99; text with
  // a fraction or letters fails and gives none.
  const long long v = text.trimmed().toLongLong(&ok);
  if (!ok || v <= 0) return std::nullopt;
  return static_cast<int>(std::min<long long>(v, kMaxLoops));
}

int PositionPreviewRules::sValue(double powerPct) {
  // The clamped percent maps onto S0 … S1000, so the S word never exceeds 100: 2.5 % gives
  // lround(25) = 25.
  return static_cast<int>(std::lround(std::clamp(powerPct, 0.0, kMaxPowerPct) / 100.0 * 1000.0));
}

int PositionPreviewRules::sliderSteps(UnitSystem unit) {
  return unit == UnitSystem::mmPerSec ? 190 : 90;
}

double PositionPreviewRules::feedFromSlider(UnitSystem unit, int position) {
  const int steps = sliderSteps(unit);
  const int p = std::clamp(position, 0, steps);
  // On the mm/s scale each position adds 1 mm/s from 10, times 60 for mm/min, so position 50 gives
  // 3600 mm/min; on the mm/min scale each adds 100 from 1000, so 50 gives 6000.
  if (unit == UnitSystem::mmPerSec) return (10.0 + p * (190.0 / steps)) * 60.0;
  return 1000.0 + p * (9000.0 / steps);
}

int PositionPreviewRules::sliderFromFeed(UnitSystem unit, double mmPerMin) {
  const int steps = sliderSteps(unit);
  // The feed is converted to the shown unit and its share of low … high clamped, so feeds outside
  // the scale pin the slider to an end: 6000 mm/min is 100 mm/s, (100 − 10) / 190 × 190 = 90.
  const double shown = fromMmPerMin(unit, mmPerMin);
  const double low = unit == UnitSystem::mmPerSec ? 10.0 : 1000.0;
  const double high = unit == UnitSystem::mmPerSec ? 200.0 : 10000.0;
  return static_cast<int>(std::lround(std::clamp((shown - low) / (high - low), 0.0, 1.0) * steps));
}

int PositionPreviewRules::sliderFromPower(double pct) {
  // The inverse of powerFromSlider, ten positions per percent: 2.5 % gives 25.
  return static_cast<int>(std::lround(std::clamp(pct, 0.0, kMaxPowerPct) * 10.0));
}

bool PositionPreviewRules::outside(const Rect& rect, double width, double height) {
  // Each edge may pass 0 … width or 0 … height by the tolerance before the rectangle counts as
  // outside; an edge lying exactly on the border is inside.
  const double t = JobBounds::kToleranceMm;
  return rect.left < -t || rect.top < -t || rect.right > width + t || rect.bottom > height + t;
}

}  // namespace orbel
