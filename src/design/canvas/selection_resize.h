#pragma once

#include <vector>

#include "design/geometry/point.h"
#include "design/geometry/rect.h"
#include "design/model/design_element.h"

namespace orbel {

// A resize of the selection by one of its eight handles, from the bounds and the elements as
// they were at the press. Handles are numbered 0 (left, top), 1 (centre, top), 2 (right, top),
// 3 (right, centre), 4 (right, bottom), 5 (centre, bottom), 6 (left, bottom), 7 (left, centre),
// top being the smaller y.
class SelectionResize {
 public:
  static constexpr double kMinSide = 0.5;  // mm

  SelectionResize(Rect bounds, int handle, std::vector<ElementPtr> snapshot, bool freeAspect)
      : bounds_(bounds), handle_(handle), snapshot_(std::move(snapshot)), freeAspect_(freeAspect) {}

  // The world position of a handle of the rectangle.
  static Point handlePoint(const Rect& r, int handle);
  static bool isCorner(int handle) { return handle % 2 == 0; }

  // The new bounds when the handle is dragged to p.
  Rect boundsFor(Point p) const;
  // The snapshot elements fitted into the new bounds for p.
  std::vector<ElementPtr> elementsFor(Point p) const;

  int handle() const { return handle_; }

 private:
  Rect bounds_;
  int handle_;
  std::vector<ElementPtr> snapshot_;
  bool freeAspect_;
};

}  // namespace orbel
