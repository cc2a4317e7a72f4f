#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "design/geometry/point.h"
#include "design/geometry/rect.h"

namespace orbel {

// The canvas's view transform and the pure arithmetic of fitting, clamping and zooming it.
// World coordinates are millimetres with y upwards; screen coordinates are logical pixels with
// y downwards: screen = (x · scale + pan x, pan y − y · scale).
struct CanvasView {
  static constexpr double kInitialScale = 8;
  static constexpr double kMinScale = 0.05;
  static constexpr double kMaxFitScale = 60;
  static constexpr double kMaxZoomScale = 200;
  static constexpr double kPanMargin = 48;  // pixels of content kept on screen per axis
  static constexpr double kWheelStep = 1.15;

  QPointF pan;
  double scale = kInitialScale;
  QSizeF viewport;
  Rect content{0, 0, 150, 150};

  QPointF screenFromWorld(Point p) const { return {p.x * scale + pan.x(), pan.y() - p.y * scale}; }
  Point worldFromScreen(QPointF s) const { return {(s.x() - pan.x()) / scale, (pan.y() - s.y()) / scale}; }
  // The screen rectangle of a world rectangle.
  QRectF screenRect(const Rect& r) const;
  // The world rectangle seen through a screen rectangle.
  Rect worldRect(const QRectF& r) const;

  // The pan limited so that at least 48 pixels of the content (all of it when smaller) stay on
  // screen on each axis; unchanged when any input is degenerate.
  QPointF clampPan(QPointF wanted) const;
  void setPan(QPointF wanted) { pan = clampPan(wanted); }
  // Centres the W × H work area at 85 % of the viewport.
  void fitWorkArea(double w, double h);
  // Centres the content at 90 % of the viewport; nothing without positive content.
  void fitContent();
  bool contentFullyVisible() const;
  // Multiplies the scale by factor (limited to 0.05..200) keeping the world point under the
  // screen point where it is.
  void zoomAt(QPointF screenPoint, double factor);
  // Sets the scale (limited to 0.05..200) keeping the world point that was under anchor under
  // anchor, then pans by shift (the two-finger pinch).
  void zoomTo(QPointF anchor, Point worldAtAnchor, double newScale, QPointF shift);
};

}  // namespace orbel
