#include "core/units/unit_system.h"

#include <cmath>

namespace orbel {

const char* unitSystemName(UnitSystem unit) {
  for (const auto& [member, name] : kUnitSystemNames)
    if (member == unit) return name;
  return "mmPerMin";
}

double fromMmPerMin(UnitSystem unit, double mmPerMin) {
  return unit == UnitSystem::mmPerSec ? mmPerMin / 60.0 : mmPerMin;
}

double toMmPerMin(UnitSystem unit, double value) {
  return unit == UnitSystem::mmPerSec ? value * 60.0 : value;
}

QString formatRate(UnitSystem unit, double mmPerMin) {
  // Halves round away from zero; adding 0.0 turns a rounded -0 into 0 so no "-0" is shown.
  const double shown = std::round(fromMmPerMin(unit, mmPerMin)) + 0.0;
  return QString::number(shown, 'f', 0) + QLatin1Char(' ') +
         (unit == UnitSystem::mmPerSec ? QStringLiteral("mm/s") : QStringLiteral("mm/min"));
}

}  // namespace orbel
