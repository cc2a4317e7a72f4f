/*
 * Works out a drag of one selection handle. boundsFor moves the edges that handle owns, keeps each
 * side at least kMinSide, and for a corner without freeAspect_ keeps the proportions of the bounds
 * at the press. elementsFor then scales each snapshot element's offset from the old centre and
 * places it around the new centre. Both start from the bounds and snapshot taken at the press, so
 * repeated calls during a drag never build on one another.
 */
#include "design/canvas/selection_resize.h"

#include <cmath>

#include "design/model/document_cubit.h"

namespace orbel {

namespace {

// Each helper says whether a handle drags that edge: side handles own one edge, corners own two,
// and handles 1 and 5 leave both x edges alone.
bool movesLeft(int h) {
  return h == 0 || h == 6 || h == 7;
}
bool movesRight(int h) {
  return h == 2 || h == 3 || h == 4;
}
bool movesTop(int h) {
  return h == 0 || h == 1 || h == 2;
}
bool movesBottom(int h) {
  return h == 4 || h == 5 || h == 6;
}

}  // namespace

Point SelectionResize::handlePoint(const Rect& r, int handle) {
  const Point c = r.center();
  switch (handle) {
    case 0:
      return {r.left, r.top};
    case 1:
      return {c.x, r.top};
    case 2:
      return {r.right, r.top};
    case 3:
      return {r.right, c.y};
    case 4:
      return {r.right, r.bottom};
    case 5:
      return {c.x, r.bottom};
    case 6:
      return {r.left, r.bottom};
    default:
      return {r.left, c.y};
  }
}

Rect SelectionResize::boundsFor(Point p) const {
  Rect n = bounds_;
  if (movesLeft(handle_)) n.left = p.x;
  if (movesRight(handle_)) n.right = p.x;
  if (movesTop(handle_)) n.top = p.y;
  if (movesBottom(handle_)) n.bottom = p.y;
  // The moving edge never passes the fixed one: a side stays at least 0.5 mm.
  if (n.width() < kMinSide) {
    // Width is restored from the edge that stayed put, so a handle dragged past the opposite edge
    // stops kMinSide short of it.
    if (movesLeft(handle_))
      n.left = n.right - kMinSide;
    else
      n.right = n.left + kMinSide;
  }
  if (n.height() < kMinSide) {
    if (movesTop(handle_))
      n.top = n.bottom - kMinSide;
    else
      n.bottom = n.top + kMinSide;
  }
  const double bw = bounds_.width();
  const double bh = bounds_.height();
  // k is whichever ratio changed more, so the corner follows the stronger drag direction. Example:
  // bounds 10×5 dragged to 14×5.5 give rx 1.4 and ry 1.1, so k is 1.4 and the result is 14×7 with
  // the opposite corner fixed.
  if (isCorner(handle_) && !freeAspect_ && bw > 0 && bh > 0) {
    const double rx = n.width() / bw;
    const double ry = n.height() / bh;
    const double k = std::abs(rx) > std::abs(ry) ? rx : ry;
    const double w = bw * k;
    const double h = bh * k;
    if (movesLeft(handle_))
      n.left = n.right - w;
    else
      n.right = n.left + w;
    if (movesTop(handle_))
      n.top = n.bottom - h;
    else
      n.bottom = n.top + h;
  }
  return n;
}

std::vector<ElementPtr> SelectionResize::elementsFor(Point p) const {
  const Rect n = boundsFor(p);
  // A selection with zero width or height keeps factor 1 on that axis instead of dividing by zero.
  const double fx = bounds_.width() == 0 ? 1 : n.width() / bounds_.width();
  const double fy = bounds_.height() == 0 ? 1 : n.height() / bounds_.height();
  const Point newCentre{n.left + n.width() / 2, n.top + n.height() / 2};
  const Point oldCentre = bounds_.center();
  std::vector<ElementPtr> out;
  out.reserve(snapshot_.size());
  for (const ElementPtr& e : snapshot_) {
    const Point rel = e->position() - oldCentre;
    out.push_back(scaledElement(e, newCentre + Point{rel.x * fx, rel.y * fy}, fx, fy));
  }
  return out;
}

}  // namespace orbel
