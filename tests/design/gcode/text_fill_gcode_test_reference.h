/*
 * Collects every contour's edges and the bounding box of all their points, then steps a scan line
 * across the box from the side the direction names, one interval at a time. On each line it
 * intersects all edges, sorts the crossings and burns them in pairs, so the even-odd rule decides
 * what is inside. Lines alternate direction, and each may end with an unpowered overscan.
 */
#pragma once

// The hatch fill written the straightforward way: every scan line tests every edge. The fast
// fill must give exactly this text; the test and the benchmark compare against it.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "design/gcode/gnum.h"
#include "design/model/polyline.h"
#include "design/model/scan_direction.h"

namespace orbel::reference {

inline std::vector<std::string> naiveFill(bool constantPower, bool constantSpeed,
                                          std::span<const Polyline> contours, int s, ScanDirection dir,
                                          double feed, double overscan, double interval) {
  struct Edge {
    Point a, b;
  };
  std::vector<Edge> edges;
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (const Polyline& c : contours) {
    // A contour of fewer than two points adds no edge and does not widen the bounds.
    if (c.points.size() < 2) continue;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      // The modulo closes every contour back to its first point, whatever its closed flag says.
      edges.push_back({c.points[i], c.points[(i + 1) % c.points.size()]});
      minX = std::min(minX, c.points[i].x);
      maxX = std::max(maxX, c.points[i].x);
      minY = std::min(minY, c.points[i].y);
      maxY = std::max(maxY, c.points[i].y);
    }
  }
  std::vector<std::string> out;
  if (edges.empty()) return out;
  out.push_back(constantPower ? "M3" : "M4");
  out.push_back("G1 F" + gcodeWhole(feed));
  const bool horizontal = dir == ScanDirection::topDown || dir == ScanDirection::bottomUp;
  const auto at = [&](double along, double u) {
    return horizontal ? "X" + gnum(along) + " Y" + gnum(u) : "X" + gnum(u) + " Y" + gnum(along);
  };
  const auto line = [&](double u, int k) {
    std::vector<double> c;
    for (const Edge& e : edges) {
      const double au = horizontal ? e.a.y : e.a.x, bu = horizontal ? e.b.y : e.b.x;
      const double av = horizontal ? e.a.x : e.a.y, bv = horizontal ? e.b.x : e.b.y;
      // This is a half-open test, so a vertex on the scan line is counted by exactly one of its
      // edges. For example, the diamond vertex (5, 0) on y = 0 is taken by the edge rising to (0,
      // 5), not by the edge ending there. Edges parallel to the line never match, so bu - au is
      // never zero here.
      if ((au <= u && u < bu) || (bu <= u && u < au)) c.push_back(av + (u - au) / (bu - au) * (bv - av));
    }
    std::sort(c.begin(), c.end());
    const std::size_t m = c.size();
    double end = 0;
    bool any = false;
    for (std::size_t p = 0; p + 1 < m; p += 2) {
      // Even lines run from the smallest crossing upward and odd lines from the largest down. With
      // four crossings, an odd line burns c[3] to c[2], then c[1] to c[0]. An odd leftover
      // crossing is never burnt.
      const double from = k % 2 == 0 ? c[p] : c[m - 1 - p];
      const double to = k % 2 == 0 ? c[p + 1] : c[m - 2 - p];
      out.push_back(constantSpeed ? "G1 " + at(from, u) + " S0" : "G0 " + at(from, u));
      out.push_back("G1 " + at(to, u) + " S" + std::to_string(s));
      end = to;
      any = true;
    }
    if (any && overscan > 0)
      out.push_back("G1 " + at(k % 2 == 0 ? end + overscan : end - overscan, u) + " S0");
  };
  int k = 0;
  switch (dir) {
    case ScanDirection::topDown:
      for (double y = maxY; y >= minY; y -= interval) line(y, k++);
      break;
    case ScanDirection::bottomUp:
      for (double y = minY; y <= maxY; y += interval) line(y, k++);
      break;
    case ScanDirection::rightLeft:
      for (double x = maxX; x >= minX; x -= interval) line(x, k++);
      break;
    case ScanDirection::leftRight:
      for (double x = minX; x <= maxX; x += interval) line(x, k++);
      break;
  }
  out.push_back("M5");
  return out;
}

}  // namespace orbel::reference
