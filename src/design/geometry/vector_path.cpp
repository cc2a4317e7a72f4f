/*
 * Builds an immutable path and computes its bounds once. For paths with only straight segments it
 * also computes the flattening once; flatten then returns that copy and ignores scale and
 * tolerance. Curved paths are flattened anew on each call through flattenFresh, which walks the
 * segments and starts each one at the previous segment's end.
 */
#include "design/geometry/vector_path.h"

#include <algorithm>
#include <cmath>

#include "design/geometry/curve_tolerance.h"

namespace orbel {

VectorPath::VectorPath(Point start, std::vector<PathSeg> segs, bool closed)
    : start_(start),
      segs_(std::make_shared<const std::vector<PathSeg>>(std::move(segs))),
      closed_(closed),
      hasCurves_(std::any_of(segs_->begin(), segs_->end(), segIsCurve)) {
  if (segs_->empty()) {
    bounds_ = Rect::at(start_);
  } else {
    Point from = start_;
    // The union is seeded with the first segment's box rather than the zero rectangle, which would
    // pull it toward the origin. Uniting the first segment again in the loop changes nothing.
    bounds_ = segBoundsFrom(segs_->front(), from);
    for (const PathSeg& seg : *segs_) {
      bounds_ = bounds_.united(segBoundsFrom(seg, from));
      from = segEnd(seg);
    }
  }
  // Tolerance and scale do not matter for straight segments.
  if (!hasCurves_)
    cachedFlattening_ = std::make_shared<const Polyline>(flattenFresh(1.0, CurveTolerance::kDefaultMm));
}

VectorPath VectorPath::fromPolyline(const Polyline& polyline) {
  if (polyline.points.empty()) return VectorPath(Point{}, {}, polyline.closed);
  std::vector<PathSeg> segs;
  segs.reserve(polyline.points.size() - 1);
  for (size_t i = 1; i < polyline.points.size(); ++i) segs.emplace_back(LineSeg{polyline.points[i]});
  return VectorPath(polyline.points.front(), std::move(segs), polyline.closed);
}

Polyline VectorPath::flatten(double scale, double tolerance) const {
  if (cachedFlattening_) return *cachedFlattening_;
  return flattenFresh(scale, tolerance);
}

Polyline VectorPath::flattenFresh(double scale, double tolerance) const {
  if (!std::isfinite(scale) || scale <= 0) scale = 1.0;
  if (!std::isfinite(tolerance) || tolerance <= 0) tolerance = CurveTolerance::mm();
  Polyline out{{}, closed_};
  // The reserved size is exact for straight segments; curves grow the vector further.
  out.points.reserve(segs_->size() + 1);
  out.points.push_back(start_);
  Point from = start_;
  for (const PathSeg& seg : *segs_) {
    segFlattenInto(seg, out.points, from, tolerance, scale);
    from = segEnd(seg);
  }
  // The 1e-9 mm margin lets a curve that closes up to rounding error still lose its duplicate
  // point.
  if (closed_ && out.points.size() > 2 && distance(out.points.back(), out.points.front()) <= 1e-9) {
    out.points.pop_back();
  }
  return out;
}

VectorPath VectorPath::translated(Point offset) const {
  std::vector<PathSeg> moved;
  moved.reserve(segs_->size());
  for (const PathSeg& seg : *segs_) moved.push_back(segTranslated(seg, offset));
  // The path is rebuilt through the constructor, so its bounds and cached flattening follow the
  // moved segments.
  return VectorPath(start_ + offset, std::move(moved), closed_);
}

Rect unionPathBounds(std::span<const VectorPath> paths) {
  bool any = false;
  Rect r;
  for (const VectorPath& p : paths) {
    // A path without segments has the box of its start point, which would otherwise widen the
    // union.
    if (p.segs().empty()) continue;
    r = any ? r.united(p.bounds()) : p.bounds();
    any = true;
  }
  return r;
}

}  // namespace orbel
