#pragma once

#include <QString>

#include "design/geometry/point.h"
#include "design/model/design_element.h"
#include "design/model/shape_type.h"

namespace orbel {

// What a drag with an armed drawing tool makes: the snapping of a drawn line and the element a
// press or a drag leaves behind.
class DrawSnap {
 public:
  static constexpr double kAngleSnapTolerance = 0.10471975511965977;  // 6°
  static constexpr double kAngleSnapMinLength = 3;                    // mm
  static constexpr double kClickLength = 1;                           // mm: shorter is a click
  static constexpr double kDefaultSize = 30;                          // mm

  // The point moved onto the nearest multiple of 45° around start when within 6° of it and at
  // least 3 mm away; unchanged otherwise.
  static Point angleSnap(Point start, Point p);
  // The point moved onto the horizontal or vertical through start, whichever is nearer.
  static Point axisLock(Point start, Point p);
  // The point a line tool really ends at: locked to an axis with Shift, else angle-snapped.
  // Other tools end where the pointer is.
  static Point effectivePoint(ShapeType tool, Point start, Point current, bool shift);
  // The element drawn from start to the effective end point, with the given id.
  static ElementPtr drawnElement(ShapeType tool, Point start, Point end, const QString& id);
};

}  // namespace orbel
