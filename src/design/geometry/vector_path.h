#pragma once

#include <memory>
#include <span>
#include <vector>

#include "design/geometry/path_seg.h"
#include "design/geometry/point.h"
#include "design/geometry/rect.h"
#include "design/model/polyline.h"

namespace orbel {

// One outline path: a start point and segments, each beginning where the previous one ends.
// Immutable; copies share the segment list. Paths made only of straight segments keep their
// flattening from construction, so large drawings are not flattened again on every redraw.
class VectorPath {
 public:
  VectorPath() : VectorPath(Point{}, {}) {}
  VectorPath(Point start, std::vector<PathSeg> segs, bool closed = false);

  // A path at (0, 0) without segments for an empty polyline; else a line to each next point.
  static VectorPath fromPolyline(const Polyline& polyline);

  Point start() const { return start_; }
  std::span<const PathSeg> segs() const { return *segs_; }
  bool closed() const { return closed_; }
  bool hasCurves() const { return hasCurves_; }
  Rect bounds() const { return bounds_; }

  // The path as a polyline. scale is how much the caller will enlarge it (curves get finer);
  // a scale that is not a positive finite number is 1, a tolerance (mm) that is not a positive
  // finite number is the global curve tolerance. A closed path drops a last point that repeats
  // the start.
  Polyline flatten(double scale = 1.0, double tolerance = 0.0) const;

  VectorPath translated(Point offset) const;

  bool operator==(const VectorPath& o) const {
    return start_ == o.start_ && closed_ == o.closed_ && (segs_ == o.segs_ || *segs_ == *o.segs_);
  }

 private:
  Polyline flattenFresh(double scale, double tolerance) const;

  Point start_;
  std::shared_ptr<const std::vector<PathSeg>> segs_;
  bool closed_ = false;
  bool hasCurves_ = false;
  Rect bounds_;
  std::shared_ptr<const Polyline> cachedFlattening_;
};

// The union of the bounds of all paths that have at least one segment; the zero rectangle when
// there is none.
Rect unionPathBounds(std::span<const VectorPath> paths);

}  // namespace orbel
