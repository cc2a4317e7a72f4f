/*
 * Maps each element's local geometry into world coordinates: it scales about the local origin by
 * (scaleX, scaleY), then adds the position. The kind-specific outline comes from the virtual local
 * methods, which bounds and worldPolylines call first. The file also merges optional changes into
 * the common fields, makes new ids and combines the bounds of several elements.
 */
#include "design/model/design_element.h"

#include <QUuid>
#include <algorithm>
#include <cmath>

namespace orbel {

ElementCommon DesignElement::applied(const ElementCommon& common, const ElementChanges& changes) {
  // Each absent change keeps its current field, so {.position = p} moves an element and leaves its
  // id, group and scale as they were.
  return {changes.id.value_or(common.id), changes.groupIndex.value_or(common.groupIndex),
          changes.position.value_or(common.position), changes.scaleX.value_or(common.scaleX),
          changes.scaleY.value_or(common.scaleY)};
}

Rect DesignElement::bounds() const {
  const Rect local = localBounds();
  if (local.isZero()) return {};
  const Point p = position();
  // Example: a local box from 0 to 10, scaleX -2 and position.x 50 give x1 = 50 and x2 = 30; the
  // min and max below swap them.
  const double x1 = local.left * scaleX() + p.x;
  const double x2 = local.right * scaleX() + p.x;
  const double y1 = local.top * scaleY() + p.y;
  const double y2 = local.bottom * scaleY() + p.y;
  // A negative scale mirrors the box; keep left/top the smaller edges.
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

std::vector<Polyline> DesignElement::worldPolylines() const {
  std::vector<Polyline> out = localPolylines();
  const double sx = scaleX();
  const double sy = scaleY();
  const Point p = position();
  for (Polyline& line : out) {
    for (Point& q : line.points) q = {q.x * sx + p.x, q.y * sy + p.y};
  }
  return out;
}

double DesignElement::flatteningScale() const {
  const double s = std::max(std::abs(scaleX()), std::abs(scaleY()));
  // Example: scales -3 and 2 give 3. A result of zero, infinity or NaN falls back to 1.
  return std::isfinite(s) && s > 0 ? s : 1.0;
}

QString newElementId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

std::optional<Rect> unionBounds(const std::vector<ElementPtr>& elements) {
  std::optional<Rect> out;
  for (const ElementPtr& e : elements) {
    if (!e) continue;
    const Rect b = e->bounds();
    if (b.isZero()) continue;
    // Null and empty elements are skipped, so the result stays absent rather than becoming a zero
    // rectangle when nothing has an outline.
    out = out ? out->united(b) : b;
  }
  return out;
}

}  // namespace orbel
