#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

#include "core/settings/parking_anchor.h"

namespace orbel {

// A quick parking choice of the settings screen: an anchor and its message key.
struct ParkingPreset {
  ParkingAnchor anchor;
  QString labelKey;
  bool operator==(const ParkingPreset&) const = default;
};

// The work area a parking anchor is resolved against, in mm.
struct ParkingArea {
  static constexpr double kFallbackMm = 150.0;

  double width = kFallbackMm;
  double height = kFallbackMm;
  bool fromDevice = false;  // the size came from the connected device

  bool operator==(const ParkingArea&) const = default;

  QSizeF size() const { return {width, height}; }

  // The open session's work area (whole mm) when a device is connected; else the cached
  // profile's X and Y travel; else 150 × 150 mm. The callers pass what they have.
  static ParkingArea of(const std::optional<QSize>& sessionWorkAreaMm,
                        const std::optional<QSizeF>& cachedTravelMm);

  // Front left, front right, back left, back right, centre, in that order.
  static const std::vector<ParkingPreset>& presets();
};

}  // namespace orbel
