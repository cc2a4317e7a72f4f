#pragma once

#include <QColor>

namespace orbel {

// The colours the design canvas paints with, for the light and the dark theme.
struct CanvasColors {
  QColor background;
  QColor workAreaFill;
  QColor gridMinor;
  QColor gridMajor;
  QColor border;
  QColor imageBackdrop;
  QColor handle;
  QColor selectionFrame;
  QColor selected;
  QColor outputOff;

  bool operator==(const CanvasColors&) const = default;

  static CanvasColors light();
  static CanvasColors dark();
  static CanvasColors of(bool dark) { return dark ? CanvasColors::dark() : light(); }
};

}  // namespace orbel
