#pragma once

#include <cstdint>

#include "design/gcode/gcode_limits.h"
#include "design/geometry/point.h"

namespace orbel {

class DesignDocument;

// Holds a design to the limits before any of its program is written: the passes of each group,
// the raster grid of each picture, the scan lines of each fill sweep, and every coordinate after
// position, scale, overscan and Z moves, which must be finite and within reach of a machine.
// Throws GcodeBuildError naming the element or group and the limit.
class GcodeJobCheck {
 public:
  static void require(const DesignDocument& document, Point parkPosition, const GcodeLimits& limits);

  // Grid side of a picture `outputMm` wide at `interval`, as the raster output computes it before
  // clamping: may be huge, 0 or not a number.
  static double gridSide(double outputMm, double interval);
  // Scan lines a sweep over `extentMm` at `interval` writes (the first edge included).
  static double scanLines(double extentMm, double interval);
};

}  // namespace orbel
