/*
 * Holds the out-of-line arithmetic of CanvasView: mapping rectangles between world and screen,
 * limiting the pan, fitting and zooming. Every fit and zoom sets the scale first and then the pan
 * through setPan, so each resulting pan passes through clampPan against the current content,
 * viewport and scale.
 */
#include "design/canvas/canvas_view.h"

#include <algorithm>
#include <cmath>

namespace orbel {

namespace {

bool finite(QPointF p) {
  return std::isfinite(p.x()) && std::isfinite(p.y());
}

bool finite(const Rect& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

// The value limited to lo..hi; the midpoint when the limits cross; unchanged when either limit
// is not finite.
double limitAxis(double v, double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return v;
  if (lo > hi) return (lo + hi) / 2;
  return std::clamp(v, lo, hi);
}

}  // namespace

QRectF CanvasView::screenRect(const Rect& r) const {
  // World y points up, so the world rectangle's left/bottom corner is the screen top-left.
  // normalized still orders the corners.
  const QPointF a = screenFromWorld({r.left, r.bottom});
  const QPointF b = screenFromWorld({r.right, r.top});
  return QRectF(a, b).normalized();
}

Rect CanvasView::worldRect(const QRectF& r) const {
  return Rect::spanned(worldFromScreen(r.topLeft()), worldFromScreen(r.bottomRight()));
}

// Screen x of the content runs from left·scale + pan.x to that plus w. Keeping its right end at
// least mx in view and its left end at most viewport − mx in view gives the x limits. The y limits
// follow the same way with the flip, measured from bottom·scale. At scale 8 with content 0..150 (w
// = 1200) in a 1000-wide viewport, pan.x is held within −1152..952.
QPointF CanvasView::clampPan(QPointF wanted) const {
  if (!finite(wanted) || !std::isfinite(scale) || scale <= 0 || !finite(content)) return wanted;
  if (viewport.width() <= 0 || viewport.height() <= 0) return wanted;
  const double w = content.width() * scale;
  const double h = content.height() * scale;
  // The negated comparison also rejects zero-sized content.
  if (!(w > 0) || !(h > 0)) return wanted;
  const double mx = std::min(w, kPanMargin);
  const double my = std::min(h, kPanMargin);
  const double x =
      limitAxis(wanted.x(), mx - w - content.left * scale, viewport.width() - mx - content.left * scale);
  const double y =
      limitAxis(wanted.y(), my - h + content.bottom * scale, viewport.height() - my + content.bottom * scale);
  return {x, y};
}

void CanvasView::fitWorkArea(double w, double h) {
  const QPointF centre(viewport.width() / 2, viewport.height() / 2);
  // A non-positive or NaN work area only puts the world origin at the viewport centre and leaves
  // the scale as it is.
  if (!(w > 0) || !(h > 0)) {
    pan = centre;
    return;
  }
  // With a 1000×800 viewport and a 150×150 mm area: min(6.67, 5.33)·0.85 ≈ 4.53. Then pan ≈ (160,
  // 740), so world (0, 0) sits at the lower left of the centred area. A zero viewport gives s = 0,
  // which keeps the old scale.
  const double s = std::min(viewport.width() / w, viewport.height() / h) * 0.85;
  if (std::isfinite(s) && s > 0) scale = std::clamp(s, kMinScale, kMaxFitScale);
  setPan({centre.x() - w / 2 * scale, centre.y() + h / 2 * scale});
}

void CanvasView::fitContent() {
  const double cw = content.width();
  const double ch = content.height();
  if (!(cw > 0) || !(ch > 0)) return;
  const double s = std::min(viewport.width() / cw, viewport.height() / ch) * 0.9;
  if (std::isfinite(s) && s > 0) scale = std::clamp(s, kMinScale, kMaxFitScale);
  const Point c = content.center();
  // The centre's y is added rather than subtracted because screen y runs downwards.
  setPan({viewport.width() / 2 - c.x * scale, viewport.height() / 2 + c.y * scale});
}

bool CanvasView::contentFullyVisible() const {
  if (viewport.width() <= 0 || viewport.height() <= 0 || !(scale > 0) || !finite(content)) return false;
  const QRectF s = screenRect(content);
  // One pixel of slack on each side absorbs rounding after a fit.
  return s.left() >= -1 && s.top() >= -1 && s.right() <= viewport.width() + 1 &&
         s.bottom() <= viewport.height() + 1;
}

void CanvasView::zoomAt(QPointF screenPoint, double factor) {
  // Taken before the scale changes so the same world point can be put back under the screen point.
  // When the new pan is clamped, it drifts.
  const Point world = worldFromScreen(screenPoint);
  const double next = scale * factor;
  if (!std::isfinite(next) || next <= 0) return;
  scale = std::clamp(next, kMinScale, kMaxZoomScale);
  setPan({screenPoint.x() - world.x * scale, screenPoint.y() + world.y * scale});
}

void CanvasView::zoomTo(QPointF anchor, Point worldAtAnchor, double newScale, QPointF shift) {
  if (!std::isfinite(newScale) || newScale <= 0) return;
  scale = std::clamp(newScale, kMinScale, kMaxZoomScale);
  // shift is added before clamping, so the limit applies to the combined pan.
  setPan(QPointF(anchor.x() - worldAtAnchor.x * scale, anchor.y() + worldAtAnchor.y * scale) + shift);
}

}  // namespace orbel
