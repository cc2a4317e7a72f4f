/*
 * Builds the light and dark canvas palettes from packed 0xAARRGGBB values.
 */
#include "design/canvas/canvas_colors.h"

namespace orbel {

namespace {

// QColor::fromRgba reads alpha from the top byte; values follow CanvasColors field order.
QColor argb(unsigned int v) {
  return QColor::fromRgba(v);
}

}  // namespace

CanvasColors CanvasColors::light() {
  return {argb(0xFFE8ECEE), argb(0xFFFFFFFF), argb(0x14000000), argb(0x2E000000), argb(0xFF90959A),
          argb(0xFFE2E4E7), argb(0xFF333333), argb(0xBB333333), argb(0xFF333333), argb(0xFFDDE1E5)};
}

CanvasColors CanvasColors::dark() {
  return {argb(0xFF121418), argb(0xFF1B1E22), argb(0x14FFFFFF), argb(0x2EFFFFFF), argb(0xFF3A3F45),
          argb(0xFF262A2F), argb(0xFFFFFFFF), argb(0x8AFFFFFF), argb(0xFFFFFFFF), argb(0x33FFFFFF)};
}

}  // namespace orbel
