/*
 * Keeps two fixed colour sets and one current set. Each fixed set is built once, on first use, and
 * kept for the whole process. The current set starts as a copy of the light one; of() reads it and
 * setCurrent() overwrites it. lerp() makes a new set by blending every field of two sets with the
 * same clamped factor.
 */
#include "core/theme/app_colors.h"

#include <algorithm>
#include <cmath>

namespace orbel {

namespace {

AppColors makeLight() {
  AppColors c;
  c.success = QColor(0xFF2E7D32);
  c.onSuccess = QColor(0xFFFFFFFF);
  c.warning = QColor(0xFFB26A00);
  c.onWarning = QColor(0xFFFFFFFF);
  c.info = QColor(0xFF1565C0);
  c.connected = QColor(0xFF2E7D32);
  c.connecting = QColor(0xFFEF6C00);
  c.connectionLost = QColor(0xFFC62828);
  c.connectionFailed = QColor(0xFFE57373);
  c.idle = QColor(0xFF9E9E9E);
  c.canvasBackground = QColor(0xFFECEFF3);
  c.workArea = QColor(0xFFFFFFFF);
  c.gridLine = QColor(0x33607D8B);
  return c;
}

AppColors makeDark() {
  AppColors c;
  c.success = QColor(0xFF81C784);
  c.onSuccess = QColor(0xFF0B2E0F);
  c.warning = QColor(0xFFFFB74D);
  c.onWarning = QColor(0xFF3E2500);
  c.info = QColor(0xFF90CAF9);
  c.connected = QColor(0xFF66BB6A);
  c.connecting = QColor(0xFFFFA726);
  c.connectionLost = QColor(0xFFEF5350);
  c.connectionFailed = QColor(0xFFEF9A9A);
  c.idle = QColor(0xFF757575);
  c.canvasBackground = QColor(0xFF15181C);
  c.workArea = QColor(0xFF23272D);
  c.gridLine = QColor(0x40B0BEC5);
  return c;
}

// Read and set on the interface thread only.
AppColors& current() {
  // Starts as a copy of the light set, so of() has an answer before any theme is applied.
  // setCurrent() assigns into this same object, so a reference already taken from of() sees the
  // later colours.
  static AppColors colors = AppColors::light();
  return colors;
}

QColor mix(const QColor& a, const QColor& b, double t) {
  // Straight-line blend, rounded to the nearest integer: x = 0, y = 255, t = 0.5 gives
  // lround(127.5) = 128. With t in [0, 1] each channel stays between its two inputs, so within
  // 0..255.
  auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                channel(a.alpha(), b.alpha()));
}

}  // namespace

const AppColors& AppColors::light() {
  // Function-local static: built on the first call and then returned by reference for the rest of
  // the process. dark() works the same way.
  static const AppColors colors = makeLight();
  return colors;
}

const AppColors& AppColors::dark() {
  static const AppColors colors = makeDark();
  return colors;
}

const AppColors& AppColors::forBrightness(Brightness brightness) {
  // Only dark selects the dark set; the light value gives the light set.
  return brightness == Brightness::dark ? dark() : light();
}

const AppColors& AppColors::of() {
  return current();
}

void AppColors::setCurrent(const AppColors& colors) {
  // Copies every field into the shared set rather than rebinding it.
  current() = colors;
}

AppColors AppColors::lerp(const AppColors& from, const AppColors& to, double t) {
  // The clamp makes out-of-range input land exactly on an end: t = 1.5 gives each channel x + (y -
  // x) * 1 = y, which is `to` itself.
  const double k = std::clamp(t, 0.0, 1.0);
  AppColors c;
  c.success = mix(from.success, to.success, k);
  c.onSuccess = mix(from.onSuccess, to.onSuccess, k);
  c.warning = mix(from.warning, to.warning, k);
  c.onWarning = mix(from.onWarning, to.onWarning, k);
  c.info = mix(from.info, to.info, k);
  c.connected = mix(from.connected, to.connected, k);
  c.connecting = mix(from.connecting, to.connecting, k);
  c.connectionLost = mix(from.connectionLost, to.connectionLost, k);
  c.connectionFailed = mix(from.connectionFailed, to.connectionFailed, k);
  c.idle = mix(from.idle, to.idle, k);
  c.canvasBackground = mix(from.canvasBackground, to.canvasBackground, k);
  c.workArea = mix(from.workArea, to.workArea, k);
  c.gridLine = mix(from.gridLine, to.gridLine, k);
  return c;
}

}  // namespace orbel
