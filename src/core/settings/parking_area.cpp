/*
 * Picks the work area that parking anchors resolve against, preferring the live device, then the
 * cached profile, then the fixed fallback, and lists the quick presets.
 */
#include "core/settings/parking_area.h"

namespace orbel {

ParkingArea ParkingArea::of(const std::optional<QSize>& sessionWorkAreaMm,
                            const std::optional<QSizeF>& cachedTravelMm) {
  // Whole-mm device sizes become doubles; only this branch sets fromDevice.
  if (sessionWorkAreaMm) {
    return {static_cast<double>(sessionWorkAreaMm->width()), static_cast<double>(sessionWorkAreaMm->height()),
            true};
  }
  if (cachedTravelMm) return {cachedTravelMm->width(), cachedTravelMm->height(), false};
  // With neither given, the member defaults apply: 150 × 150 mm, not from the device.
  return {};
}

const std::vector<ParkingPreset>& ParkingArea::presets() {
  // Built once on the first call and returned by reference for the rest of the run.
  static const std::vector<ParkingPreset> kPresets{
      {ParkingAnchor::bottomLeft, QStringLiteral("parkingFrontLeft")},
      {ParkingAnchor::bottomRight, QStringLiteral("parkingFrontRight")},
      {ParkingAnchor::topLeft, QStringLiteral("parkingBackLeft")},
      {ParkingAnchor::topRight, QStringLiteral("parkingBackRight")},
      {ParkingAnchor::center, QStringLiteral("parkingCenter")},
  };
  return kPresets;
}

}  // namespace orbel
