#pragma once

#include <cstddef>
#include <vector>

namespace orbel {

// The edges of closed contours met by a sweep of parallel scan lines. Coordinates are named
// along the sweep: u is the coordinate the scan lines are placed at (y for horizontal lines, x
// for vertical ones), v the coordinate along a line.
//
// Edges are kept sorted by where the sweep reaches them, with a list of the edges the current
// line can cross, so a line costs the edges it meets rather than every edge of the text. The
// list stays ordered by where the last line crossed each edge: from one line to the next that
// order barely changes, so re-sorting it costs little more than a pass. A line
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

  // How many edges the line at u can cross (an upper bound of its crossings), without working
  // them out. The same rule for u as crossingsAt; a table is used for one or the other.
  std::size_t countAt(double u);
  // Back to before the first line, for another sweep over the same edges.
  void restart();

  std::size_t edgeCount() const { return edges_.size(); }

 private:
  struct Entry {
    Edge edge;
    double lo, hi;
  };
  struct Active {
    double v;  // where the last line crossed it; +inf when that was no number
    std::size_t index;
  };

  void admit(double u);
  void sortActive(std::size_t oldCount);

  std::vector<Entry> edges_;    // in the order the sweep reaches them
  std::size_t next_ = 0;        // first edge not reached yet
  std::vector<Active> active_;  // ascending by v
  std::vector<Active> merged_;  // scratch for sortActive
  bool descending_;
};

}  // namespace orbel
