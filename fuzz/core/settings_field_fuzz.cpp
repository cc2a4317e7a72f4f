// Property: whatever text is typed into a settings field, the commit rules never crash and never
// let a value out of range reach the settings: the parking place lies inside the work area with
// finite coordinates (or is the unchanged preset), the curve tolerance is finite in 0.005..0.5,
// the rate limit in 5..500. The text a field then shows parses back to a finite number.
#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/settings/settings_number_text.h"
#include "core/settings/settings_row_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orbel;
  using namespace orbel::settings_rows;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype cut = text.indexOf(QLatin1Char('\n'));
  const QString x = cut < 0 ? text : text.left(cut);
  const QString y = cut < 0 ? text : text.mid(cut + 1);

  const ParkingArea area{400, 300, true};
  for (const ParkingLocation& before : {ParkingLocation{}, ParkingLocation{ParkingAnchor::center},
                                        ParkingLocation{ParkingAnchor::custom, 5, 6}}) {
    const ParkingLocation after = commitParking(before, area, x, y);
    if (after.anchor != ParkingAnchor::custom) {
      if (after != before) std::abort();
    } else if (!std::isfinite(after.x) || !std::isfinite(after.y) || after.x < 0 || after.x > 400 ||
               after.y < 0 || after.y > 300) {
      std::abort();
    }
    const QPointF at = after.resolve(area.size());
    if (!parseTypedNumber(formatFieldNumber(at.x())) || !parseTypedNumber(formatFieldNumber(at.y())))
      std::abort();
  }

  const double tolerance = commitCurveToleranceText(x, 0.05);
  if (!std::isfinite(tolerance) || tolerance < kToleranceMinMm || tolerance > kToleranceMaxMm) std::abort();
  const std::optional<double> shown = parseTypedNumber(formatShortNumber(tolerance));
  if (!shown || !std::isfinite(*shown)) std::abort();
  if (toleranceSliderIndex(tolerance) < 0 || toleranceSliderIndex(tolerance) > kToleranceSliderSteps)
    std::abort();

  const int rate = commitRateLimitText(x, 50);
  if (rate < kRateMinKbps || rate > kRateMaxKbps) std::abort();
  return 0;
}
