#include "design/image/crop_space.h"

#include <algorithm>

namespace orbel {

namespace {

// One clockwise quarter turn of a rectangle inside a w × h picture; the picture becomes h × w.
Rect turnClockwise(const Rect& r, double h) {
  return {h - r.bottom, r.left, h - r.top, r.right};
}

Rect mirrored(const Rect& r, double w) {
  return {w - r.right, r.top, w - r.left, r.bottom};
}

}  // namespace

CropSpace::CropSpace(int srcW, int srcH, int quarterTurns, bool mirrorH)
    : srcW_(std::max(srcW, 0)),
      srcH_(std::max(srcH, 0)),
      turns_(((quarterTurns % 4) + 4) % 4),
      mirrorH_(mirrorH) {}

Rect CropSpace::toDisplay(const Rect& source) const {
  Rect r = source;
  double w = srcW_;
  double h = srcH_;
  for (int i = 0; i < turns_; ++i) {
    r = turnClockwise(r, h);
    std::swap(w, h);
  }
  return mirrorH_ ? mirrored(r, w) : r;
}

Rect CropSpace::toSource(const Rect& display) const {
  double w = displayW();
  double h = displayH();
  Rect r = mirrorH_ ? mirrored(display, w) : display;
  // Four more turns when none were made bring the rectangle back where it was.
  for (int i = 0; i < 4 - turns_; ++i) {
    r = turnClockwise(r, h);
    std::swap(w, h);
  }
  return r;
}

Rect CropSpace::clampToDisplay(const Rect& display) const {
  const double dw = displayW();
  const double dh = displayH();
  const double width = std::clamp(display.width(), std::min(kMinSide, dw), dw);
  const double height = std::clamp(display.height(), std::min(kMinSide, dh), dh);
  const double left = std::clamp(display.left, 0.0, dw - width);
  const double top = std::clamp(display.top, 0.0, dh - height);
  return {left, top, left + width, top + height};
}

}  // namespace orbel
