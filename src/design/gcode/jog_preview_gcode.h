#pragma once

#include <QStringList>
#include <optional>

#include "design/geometry/point.h"
#include "design/geometry/rect.h"

namespace orbel {

// The framing program: the head traces a job's rectangle `loops` times with a weak beam using
// the controller's jog commands, so the user sees where the job will land.
class JogPreviewGcode {
 public:
  // Steps and distances of 0.005 mm or less count as none.
  static constexpr double kMinStepMm = 0.005;

  // "M3 S<s>", a jog to the rectangle's corner (left, top) unless the head is already there, the
  // four sides per loop as relative jogs (clockwise goes up the left side first, y being
  // upward), then "M4 S0". Empty when loops ≤ 0 or the rectangle is smaller than a step both ways.
  static QStringList build(const Rect& rect, bool clockwise, std::optional<Point> currentPosition, int loops,
                           int s, double feed);
};

}  // namespace orbel
