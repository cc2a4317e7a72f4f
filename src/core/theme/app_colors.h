#pragma once

#include <QColor>

#include "core/theme/brightness.h"

namespace orbel {

// The application's own colours beside the tonal scheme, one set for each brightness: states
// (success, warning, notices), the connection indicator and the design canvas. Screens read the
// set of the theme in use through of(); between two sets lerp gives the in-between colours of a
// theme change.
struct AppColors {
  QColor success;
  QColor onSuccess;
  QColor warning;
  QColor onWarning;
  QColor info;
  QColor connected;
  QColor connecting;
  QColor connectionLost;
  QColor connectionFailed;
  QColor idle;
  QColor canvasBackground;
  QColor workArea;
  QColor gridLine;

  static const AppColors& light();
  static const AppColors& dark();
  static const AppColors& forBrightness(Brightness brightness);

  // The set of the theme in use (the light one until a theme is applied).
  static const AppColors& of();
  static void setCurrent(const AppColors& colors);

  // Channel by channel, alpha included; t is clamped to [0, 1].
  static AppColors lerp(const AppColors& from, const AppColors& to, double t);

  bool operator==(const AppColors&) const = default;
};

}  // namespace orbel
