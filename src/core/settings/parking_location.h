#pragma once

#include <QPointF>
#include <QSizeF>
#include <optional>

#include "core/settings/parking_anchor.h"

namespace orbel {

// The place the head is sent to when a job ends. x and y (mm) count only for `custom`.
struct ParkingLocation {
  ParkingAnchor anchor = ParkingAnchor::topLeft;
  double x = 0.0;
  double y = 0.0;

  bool operator==(const ParkingLocation&) const = default;

  ParkingLocation copyWith(std::optional<ParkingAnchor> anchor) const {
    return {anchor.value_or(this->anchor), x, y};
  }

  // The machine position in mm for a work area of the given size. The origin is the front-left
  // corner and Y grows toward the back, so the "top" anchors lie at y = height.
  QPointF resolve(const QSizeF& area) const;
};

}  // namespace orbel
