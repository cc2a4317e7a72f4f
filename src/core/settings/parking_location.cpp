/*
 * Maps a parking anchor to a machine position within the work area.
 */
#include "core/settings/parking_location.h"

namespace orbel {

QPointF ParkingLocation::resolve(const QSizeF& area) const {
  const double w = area.width();
  const double h = area.height();
  switch (anchor) {
    case ParkingAnchor::topLeft:
      return {0.0, h};
    case ParkingAnchor::topRight:
      // For a 300 × 200 mm area, topRight gives (300, 200) and center gives (150, 100).
      return {w, h};
    case ParkingAnchor::bottomLeft:
      return {0.0, 0.0};
    case ParkingAnchor::bottomRight:
      return {w, 0.0};
    case ParkingAnchor::center:
      return {w / 2.0, h / 2.0};
    case ParkingAnchor::custom:
      return {x, y};
  }
  // Reached only for a value outside the enum, which parks at the topLeft position.
  return {0.0, h};
}

}  // namespace orbel
