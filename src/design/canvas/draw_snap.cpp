/*
 * Turns a drag with a drawing tool into its final end point and the element it creates.
 * effectivePoint snaps only the line tool, either by axis lock with Shift or by 45° angle
 * snapping. drawnElement then treats a drag shorter than kClickLength as a click and makes a
 * default-sized shape.
 */
#include "design/canvas/draw_snap.h"

#include <cmath>
#include <numbers>

#include "design/model/dxf_element.h"
#include "design/model/shape_element.h"

namespace orbel {

Point DrawSnap::angleSnap(Point start, Point p) {
  const Point d = p - start;
  const double len = d.length();
  // Lines shorter than the minimum length are left alone, so small movements near the start point
  // do not jump to an axis.
  if (len == 0 || len < kAngleSnapMinLength) return p;
  const double a = std::atan2(d.y, d.x);
  const double step = std::numbers::pi / 4;
  // Example: a = 0.80 rad, step ≈ 0.785, so s ≈ 0.785. diff ≈ 0.015 is within the 0.105 tolerance,
  // so the point moves onto the 45° ray at the same length.
  const double s = std::round(a / step) * step;
  double diff = std::abs(a - s);
  if (diff > std::numbers::pi) diff = 2 * std::numbers::pi - diff;
  if (diff > kAngleSnapTolerance) return p;
  return start + Point{std::cos(s), std::sin(s)} * len;
}

Point DrawSnap::axisLock(Point start, Point p) {
  const Point d = p - start;
  // A tie (|dx| = |dy|) locks to the horizontal.
  return std::abs(d.x) >= std::abs(d.y) ? Point{p.x, start.y} : Point{start.x, p.y};
}

Point DrawSnap::effectivePoint(ShapeType tool, Point start, Point current, bool shift) {
  if (tool != ShapeType::line) return current;
  return shift ? axisLock(start, current) : angleSnap(start, current);
}

ElementPtr DrawSnap::drawnElement(ShapeType tool, Point start, Point end, const QString& id) {
  const Point d = end - start;
  const bool click = d.length() < kClickLength;
  if (tool == ShapeType::line) {
    // A clicked line becomes a horizontal line kDefaultSize long, running right from the start
    // point.
    const Point to = click ? start + Point{kDefaultSize, 0} : end;
    return DxfElement::fromPolylines(id, {Polyline{{start, to}, false}});
  }
  ElementCommon common{id, 0, start, 1, 1};
  if (tool == ShapeType::circle) {
    // A circle keeps start as its position (the centre). A click gives it radius kDefaultSize / 2.
    const double radius = click ? kDefaultSize / 2 : d.length();
    return std::make_shared<ShapeElement>(common, tool, 10, 10, radius);
  }
  double w = kDefaultSize;
  double h = kDefaultSize;
  if (!click) {
    w = std::abs(d.x);
    h = std::abs(d.y);
    // Rectangles are positioned at the centre of the drag. Example: start (0, 0) and end (40, −20)
    // give w 40, h 20 and position (20, −10).
    common.position = (start + end) * 0.5;
  }
  return std::make_shared<ShapeElement>(common, tool, w, h, 5);
}

}  // namespace orbel
