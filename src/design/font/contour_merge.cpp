/*
 * Snaps every contour to a 1/10000 integer grid, unions them with Clipper under the non-zero rule,
 * converts the result back and drops slivers. A coordinate outside the grid's range, a Clipper
 * failure or an empty result returns the input as given.
 */
#include "design/font/contour_merge.h"

#include <clipper.hpp>
#include <cmath>

namespace orbel {

namespace {

// Clipper's full range is ±4.6e18; a coordinate beyond it (or not a number) cannot be merged.
constexpr double kMaxGridValue = 4.0e18;

bool toGrid(double v, ClipperLib::cInt& out) {
  // Example: 12.34567 scales to 123456.7 and rounds to 123457.
  const double scaled = std::round(v * ContourMerge::kGrid);
  // Written as a negated comparison so NaN, for which every comparison is false, fails too.
  if (!(std::abs(scaled) <= kMaxGridValue)) return false;
  out = static_cast<ClipperLib::cInt>(scaled);
  return true;
}

double shoelaceArea(const std::vector<Point>& pts) {
  double twice = 0;
  // j trails i and starts at the last point, so the edge from the last point back to the first is
  // included; it is only called with three or more points.
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    twice += pts[j].x * pts[i].y - pts[i].x * pts[j].y;
  }
  return twice / 2;
}

}  // namespace

std::vector<Polyline> ContourMerge::merge(std::span<const Polyline> polylines) {
  auto unchanged = [&] { return std::vector<Polyline>(polylines.begin(), polylines.end()); };
  if (polylines.empty()) return {};

  ClipperLib::Paths subject;
  subject.reserve(polylines.size());
  for (const Polyline& line : polylines) {
    // Contours with fewer than three points enclose no area and are left out of the union and the
    // result.
    if (line.points.size() < 3) continue;
    ClipperLib::Path path;
    path.reserve(line.points.size());
    for (const Point& p : line.points) {
      ClipperLib::IntPoint q;
      if (!toGrid(p.x, q.X) || !toGrid(p.y, q.Y)) return unchanged();
      path.push_back(q);
    }
    subject.push_back(std::move(path));
  }
  // When every contour was too short, the input is returned unchanged.
  if (subject.empty()) return unchanged();

  ClipperLib::Paths solution;
  try {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    if (!clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero)) {
      return unchanged();
    }
  } catch (const ClipperLib::clipperException&) {
    return unchanged();
  }

  std::vector<Polyline> out;
  out.reserve(solution.size());
  for (const ClipperLib::Path& path : solution) {
    if (path.size() < 3) continue;
    Polyline line{{}, true};
    line.points.reserve(path.size());
    for (const ClipperLib::IntPoint& q : path) line.points.push_back({q.X / kGrid, q.Y / kGrid});
    // The area is in square font units: a 0.5×0.5 square has 0.25 and is dropped.
    if (std::abs(shoelaceArea(line.points)) >= kMinArea) out.push_back(std::move(line));
  }
  return out.empty() ? unchanged() : out;
}

}  // namespace orbel
