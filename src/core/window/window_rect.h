#pragma once

#include <QString>

#include "core/settings/window_placement.h"

namespace orbel {

// A rectangle of the desktop in logical pixels, by its edges: a window frame or the visible area
// of a display.
struct WindowRect {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;

  bool operator==(const WindowRect&) const = default;

  double width() const { return right - left; }
  double height() const { return bottom - top; }

  static WindowRect fromSize(double left, double top, double width, double height) {
    return {left, top, left + width, top + height};
  }
  static WindowRect of(const WindowPlacement& placement) {
    return {placement.left, placement.top, placement.right, placement.bottom};
  }
  WindowPlacement withMaximized(bool maximized) const { return {left, top, right, bottom, maximized}; }

  // For the log: "x,y 宽×高", e.g. "100,80 1280×720".
  QString describe() const {
    return QString::number(left) + QLatin1Char(',') + QString::number(top) + QLatin1Char(' ') +
           QString::number(width()) + QChar(0x00D7) + QString::number(height());
  }
};

}  // namespace orbel
