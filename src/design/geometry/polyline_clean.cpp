/*
 * Cleans a polyline in two passes. The first pass drops points too close to the last kept one. The
 * second drops points lying on the segment between their kept predecessor and their successor. The
 * second pass runs over the first pass's output, and its result is used only when it still has
 * enough points for an open or closed polyline.
 */
#include "design/geometry/polyline_clean.h"

#include <cmath>
#include <limits>

namespace orbel {

namespace {

// Distance of p from the segment a..b, or infinity when p projects outside it.
double distanceToSegment(Point p, Point a, Point b) {
  const Point ab = b - a;
  const double len2 = ab.x * ab.x + ab.y * ab.y;
  if (len2 == 0) return distance(p, a);
  const Point ap = p - a;
  const double t = (ap.x * ab.x + ap.y * ab.y) / len2;
  // A point beyond either end of the segment counts as a turn, so a spike folding back on itself
  // is kept.
  if (t < 0 || t > 1) return std::numeric_limits<double>::infinity();
  return std::abs(ab.x * ap.y - ab.y * ap.x) / std::sqrt(len2);
}

}  // namespace

Polyline PolylineClean::clean(const Polyline& polyline) {
  const std::vector<Point>& in = polyline.points;
  if (in.size() < 2) return polyline;

  std::vector<Point> pts;
  pts.reserve(in.size());
  pts.push_back(in.front());
  for (size_t i = 1; i < in.size(); ++i) {
    // Each point is compared with the last kept point, not the previous input point. A run of tiny
    // steps is therefore kept once their sum exceeds 0.0005 mm.
    if (distance(in[i], pts.back()) > kMinStepMm) pts.push_back(in[i]);
  }
  if (polyline.closed && pts.size() > 2 && distance(pts.back(), pts.front()) <= kMinStepMm) pts.pop_back();

  std::vector<Point> walked;
  walked.reserve(pts.size());
  if (!pts.empty()) walked.push_back(pts.front());
  for (size_t i = 1; i < pts.size(); ++i) {
    const bool last = i + 1 == pts.size();
    if (last && !polyline.closed) {
      walked.push_back(pts[i]);
      break;
    }
    const Point next = last ? pts.front() : pts[i + 1];
    // For a closed polyline, the last point is tested against the first point, across the closing
    // edge.
    if (distanceToSegment(pts[i], walked.back(), next) > kCollinearMm) walked.push_back(pts[i]);
  }
  const size_t minimum = polyline.closed ? 3 : 2;
  // A closed run that shrank below 3 points, or an open one below 2, falls back to the
  // deduplicated list.
  std::vector<Point>& result = walked.size() >= minimum ? walked : pts;

  // Only removals happen, so an unchanged size means the input is returned as it is.
  if (result.size() == in.size()) return polyline;
  return Polyline{std::move(result), polyline.closed};
}

std::vector<Polyline> PolylineClean::cleanAll(std::span<const Polyline> polylines) {
  std::vector<Polyline> out;
  out.reserve(polylines.size());
  for (const Polyline& p : polylines) {
    Polyline cleaned = clean(p);
    if (cleaned.points.size() >= 2) out.push_back(std::move(cleaned));
  }
  return out;
}

}  // namespace orbel
