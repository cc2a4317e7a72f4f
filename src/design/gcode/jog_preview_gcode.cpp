/*
 * Builds the framing program as a list of controller lines. It turns the laser on at power s and
 * jogs in absolute terms to the corner (left, top) when the head is not known to be there. It then
 * writes one relative jog for each non-empty side of the rectangle per loop, and ends with "M4
 * S0".
 */
#include "design/gcode/jog_preview_gcode.h"

#include <array>
#include <cmath>

#include "design/gcode/gnum.h"

namespace orbel {

QStringList JogPreviewGcode::build(const Rect& rect, bool clockwise, std::optional<Point> currentPosition,
                                   int loops, int s, double feed) {
  const double w = rect.right - rect.left;
  const double h = rect.bottom - rect.top;
  // A loop count of zero or less, or a rectangle no wider and no taller than a step, gives no
  // program at all, not even the laser-on line.
  if (loops <= 0 || (w <= kMinStepMm && h <= kMinStepMm)) return {};

  const std::string f = "F" + gcodeWhole(feed);
  QStringList lines;
  lines.append(QStringLiteral("M3 S%1").arg(s));
  // With no known position the absolute jog is always written, so the relative sides start from
  // the corner.
  if (!currentPosition || std::abs(currentPosition->x - rect.left) > kMinStepMm ||
      std::abs(currentPosition->y - rect.top) > kMinStepMm) {
    lines.append(QString::fromStdString("$J=G90 X" + gnum(rect.left) + " Y" + gnum(rect.top) + " " + f));
  }

  const std::array<Point, 4> steps = clockwise ? std::array<Point, 4>{{{0, h}, {w, 0}, {0, -h}, {-w, 0}}}
                                               : std::array<Point, 4>{{{w, 0}, {0, h}, {-w, 0}, {0, -h}}};
  for (int loop = 0; loop < loops; ++loop) {
    for (const Point& step : steps) {
      // A side of zero length is skipped rather than written as a zero jog; e.g. w = 10, h = 0
      // leaves only the X10 and X-10 jogs in each loop.
      if (std::abs(step.x) <= kMinStepMm && std::abs(step.y) <= kMinStepMm) continue;
      const std::string move = std::abs(step.x) > kMinStepMm ? "X" + gnum(step.x) : "Y" + gnum(step.y);
      lines.append(QString::fromStdString("$J=G91 " + move + " " + f));
    }
  }
  lines.append(QStringLiteral("M4 S0"));
  return lines;
}

}  // namespace orbel
