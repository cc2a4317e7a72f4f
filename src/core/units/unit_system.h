#pragma once

#include <QString>
#include <array>
#include <utility>

namespace orbel {

// The feed-rate unit the user sees and types. Rates are always held and stored in mm/min; this
// only changes display and entry.
enum class UnitSystem { mmPerMin, mmPerSec };

// Member names, as written in the settings file, in declaration order.
inline constexpr std::array<std::pair<UnitSystem, const char*>, 2> kUnitSystemNames{{
    {UnitSystem::mmPerMin, "mmPerMin"},
    {UnitSystem::mmPerSec, "mmPerSec"},
}};

// The member name, as written in the settings file: "mmPerMin" or "mmPerSec".
const char* unitSystemName(UnitSystem unit);

// A rate in mm/min as shown in this unit (v / 60 for mm/s).
double fromMmPerMin(UnitSystem unit, double mmPerMin);
// A rate typed in this unit, back in mm/min (v × 60 for mm/s).
double toMmPerMin(UnitSystem unit, double value);
// The rate (given in mm/min) in this unit, with no decimals, a space and "mm/s" or "mm/min".
QString formatRate(UnitSystem unit, double mmPerMin);

}  // namespace orbel
