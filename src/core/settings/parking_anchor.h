#pragma once

#include <QString>
#include <array>
#include <utility>

namespace orbel {

// Where the head goes when a job ends: a corner or the centre of the work area, or a custom
// position. "top" is the back of the machine, "bottom" the front.
enum class ParkingAnchor { topLeft, topRight, bottomLeft, bottomRight, center, custom };

// Member names, as written in the settings file, in declaration order.
inline constexpr std::array<std::pair<ParkingAnchor, const char*>, 6> kParkingAnchorNames{{
    {ParkingAnchor::topLeft, "topLeft"},
    {ParkingAnchor::topRight, "topRight"},
    {ParkingAnchor::bottomLeft, "bottomLeft"},
    {ParkingAnchor::bottomRight, "bottomRight"},
    {ParkingAnchor::center, "center"},
    {ParkingAnchor::custom, "custom"},
}};

inline const char* parkingAnchorName(ParkingAnchor anchor) {
  for (const auto& [member, name] : kParkingAnchorNames)
    if (member == anchor) return name;
  return "topLeft";
}

// "ParkingAnchor." followed by the member name.
inline QString toString(ParkingAnchor anchor) {
  return QStringLiteral("ParkingAnchor.") + QLatin1String(parkingAnchorName(anchor));
}

}  // namespace orbel
