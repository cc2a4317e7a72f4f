#pragma once

#include <cstddef>
#include <vector>

namespace orbel {

// The edges of closed contours met by a sweep of parallel scan lines. Coordinates are named
// along the sweep: u is the coordinate the scan lines are placed at (y for horizontal lines, x
// for vertical ones), v the coordinate along a line.
//
// Edges are kept sorted by where the sweep reaches them, with a list of the edges the current
// line can cross, so a line costs the edges it meets rather than every edge of the text. A line
// crosses an edge (a, b) when a.u <= u < b.u or b.u <= u < a.u (half-open: a shared vertex counts
// once, an edge along the line never), at v = a.v + (u - a.u) / (b.u - a.u) * (b.v - a.v),
// computed from the edge as drawn so the crossings are the same numbers whichever way the
// edges are found.
class HatchEdgeTable {
 public:
  struct Edge {
    double au, av, bu, bv;
  };

  // descending: the scan positions handed to crossingsAt fall from line to line; else they rise.
  HatchEdgeTable(std::vector<Edge> edges, bool descending);

  // The crossings of the line at u, sorted ascending, into `out` (cleared first). u must move
  // strictly in the sweep direction from one call to the next.
  void crossingsAt(double u, std::vector<double>& out);

  std::size_t edgeCount() const { return edges_.size(); }

 private:
  struct Entry {
    Edge edge;
    double lo, hi;
  };

  std::vector<Entry> edges_;  // in the order the sweep reaches them
  std::size_t next_ = 0;      // first edge not reached yet
  std::vector<std::size_t> active_;
  bool descending_;
};

}  // namespace orbel
