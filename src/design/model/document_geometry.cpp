/*
 * Answers spatial queries over a document by scanning doc.elements() in document order, reading
 * each element's bounds() and, where outlines matter, flattening worldPolylines() again on every
 * call. Hit testing and the marquee queries reject elements by their box first and only then test
 * outline segments. Images are judged by their box alone. Placement collects the non-empty bounds
 * once, then walks square rings of candidate centres from ringOffsets until a padded box overlaps
 * none of them. Nothing is cached or shared between calls.
 */
#include "design/model/document_geometry.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace orbel {

namespace {

// Rings tried before falling back to the centre. Ring r has 8r candidates, so at most 1 +
// 8·(1+…+24) = 2401 boxes are tested.
constexpr int kFreePositionRings = 25;
// Millimetres added to the element's side to get the spacing between candidate centres. It is the
// whole spacing when the side is zero or not finite.
constexpr double kFreeStep = 6;
// Millimetres of clearance on each side of a candidate box, so a 10 mm wide element is tested as
// 14 mm.
constexpr double kFreeMargin = 2;

// Open-box overlap: boxes that only share an edge or a corner do not count, so a candidate exactly
// 2 mm from an element is accepted.
bool overlapsStrictly(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Closed boxes that share at least a point.
bool meets(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Calls visit(a, b) for every segment of the polylines, closing segments included; stops and
// returns true as soon as visit does.
template <typename Visit>
bool anySegment(const std::vector<Polyline>& lines, Visit visit) {
  for (const Polyline& line : lines) {
    const auto& pts = line.points;
    for (std::size_t i = 1; i < pts.size(); ++i) {
      if (visit(pts[i - 1], pts[i])) return true;
    }
    if (line.closed && pts.size() >= 2 && visit(pts.back(), pts.front())) return true;
  }
  return false;
}

// The sign tells which side of the line o→a the point b lies on; it is zero when the three points
// are collinear.
double cross(Point o, Point a, Point b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Each segment's ends lie strictly on opposite sides of the other's line.
bool properlyCross(Point a, Point b, Point c, Point d) {
  // A zero product (collinear, or an end lying on the other line) counts as no crossing.
  const double d1 = cross(a, b, c);
  const double d2 = cross(a, b, d);
  const double d3 = cross(c, d, a);
  const double d4 = cross(c, d, b);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Gives boundsOf constant-time membership tests; duplicate ids collapse to one.
std::unordered_set<QString> idSet(const std::vector<QString>& ids) {
  return {ids.begin(), ids.end()};
}

}  // namespace

// Projects p onto the line a→b and clamps the parameter to [0, 1] so the nearest point stays on
// the segment. For a=(0,0), b=(10,0): p=(5,5) gives t=0.5 and distance 5; p=(15,0) gives t=1.5,
// clamped to 1, and distance 5 from b.
double DocumentGeometry::distanceToSegment(Point p, Point a, Point b) {
  const Point ab = b - a;
  const double len2 = ab.x * ab.x + ab.y * ab.y;
  // A zero-length segment would otherwise divide by zero.
  if (len2 == 0) return distance(p, a);
  const Point ap = p - a;
  const double t = std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0, 1.0);
  return distance(p, a + ab * t);
}

// A segment with an end inside is caught by the end test, and one passing through is caught by its
// proper crossings of two edges. Because touching counts as no crossing, a segment that meets the
// box only at a corner or along an edge, with both ends outside, is not reported.
bool DocumentGeometry::segmentTouchesRect(Point a, Point b, const Rect& r) {
  const auto inside = [&r](Point p) {
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
  };
  if (inside(a) || inside(b)) return true;
  const Point c1{r.left, r.top}, c2{r.right, r.top}, c3{r.right, r.bottom}, c4{r.left, r.bottom};
  return properlyCross(a, b, c1, c2) || properlyCross(a, b, c2, c3) || properlyCross(a, b, c3, c4) ||
         properlyCross(a, b, c4, c1);
}

ElementPtr DocumentGeometry::hitTest(const DesignDocument& doc, Point p, double t) {
  // An element with zero bounds scores area 0, so once hit it beats any element with a real area.
  ElementPtr best;
  double bestArea = 0;
  for (const ElementPtr& e : doc.elements()) {
    const DesignGroup* group = doc.groupByIndex(e->groupIndex());
    // Fill counts only in a vector group; an element whose group index finds no group is treated
    // as unfilled.
    const bool filled = group && group->type == GroupType::vector && group->settings.fill;
    const Rect b = e->bounds();
    // Nothing farther than the tolerance from the box can be hit (shapes flatten on every call).
    if (!b.isZero() && !meets({b.left - t, b.top - t, b.right + t, b.bottom + t}, Rect::at(p))) continue;
    bool hit = false;
    const bool isImage = e->kind() == ElementKind::image;
    std::vector<Polyline> world;
    if (!isImage) world = e->worldPolylines();
    const bool anyClosed =
        std::any_of(world.begin(), world.end(), [](const Polyline& l) { return l.closed; });
    // For images world stays empty, since no polylines are computed, and the half-open widened box
    // decides.
    if (isImage || (filled && anyClosed)) {
      hit = b.left - t <= p.x && p.x < b.right + t && b.top - t <= p.y && p.y < b.bottom + t;
    } else {
      // An element with no polylines can never be hit on this path.
      hit = anySegment(world, [&](Point a, Point c) { return distanceToSegment(p, a, c) <= t; });
    }
    if (!hit) continue;
    // Example: hits with 10×10 bounds (area 100) and 2×3 bounds (area 6) return the 2×3 one; the
    // strict < keeps the earlier element on equal areas.
    const double area = b.isZero() ? 0 : b.width() * b.height();
    if (!best || area < bestArea) {
      best = e;
      bestArea = area;
    }
  }
  return best;
}

// Closed comparisons, so an element whose bounds equal the rectangle is included. Elements with
// zero bounds are never returned.
std::vector<QString> DocumentGeometry::idsContainedInRect(const DesignDocument& doc, const Rect& r) {
  std::vector<QString> out;
  for (const ElementPtr& e : doc.elements()) {
    const Rect b = e->bounds();
    if (b.isZero()) continue;
    if (r.left <= b.left && b.right <= r.right && r.top <= b.top && b.bottom <= r.bottom)
      out.push_back(e->id());
  }
  return out;
}

std::vector<QString> DocumentGeometry::idsCrossingRect(const DesignDocument& doc, const Rect& r) {
  std::vector<QString> out;
  for (const ElementPtr& e : doc.elements()) {
    const Rect b = e->bounds();
    if (b.isZero()) continue;
    bool touches = false;
    if (e->kind() == ElementKind::image) {
      // Strict overlap, so an image whose edge only touches the marquee is not selected.
      touches = overlapsStrictly(b, r);
    } else if (meets(b, r)) {
      // Only an element whose box meets the marquee can have a segment inside or across it.
      touches =
          anySegment(e->worldPolylines(), [&r](Point a, Point c) { return segmentTouchesRect(a, c, r); });
    }
    if (touches) out.push_back(e->id());
  }
  return out;
}

// The order of ids does not matter and unknown ids are ignored; unionBounds receives the elements
// in document order.
std::optional<Rect> DocumentGeometry::boundsOf(const DesignDocument& doc, const std::vector<QString>& ids) {
  const auto wanted = idSet(ids);
  std::vector<ElementPtr> elements;
  for (const ElementPtr& e : doc.elements()) {
    if (wanted.count(e->id())) elements.push_back(e);
  }
  return unionBounds(elements);
}

Point DocumentGeometry::clampDeltaToWorkArea(const DesignDocument& doc, const std::vector<QString>& ids,
                                             Point delta, QSizeF workArea) {
  const std::optional<Rect> u = boundsOf(doc, ids);
  if (!u) return delta;
  // Allowed range on one axis: min is −lo only when the group's low edge is at or past 0,
  // otherwise 0, so a group partly outside cannot move further out. Example with size 300 and
  // bounds 10..60: the delta is clamped to [−10, 240], so −50 becomes −10. With bounds −5..45 the
  // range is [0, 240].
  const auto limit = [](double d, double lo, double hi, double extent, double size) {
    if (extent > size) return d;
    const double min = lo >= 0 ? -lo : 0;
    const double max = hi > size ? 0 : size - hi;
    return std::clamp(d, min, max);
  };
  return {limit(delta.x, u->left, u->right, u->width(), workArea.width()),
          limit(delta.y, u->top, u->bottom, u->height(), workArea.height())};
}

std::vector<std::pair<int, int>> DocumentGeometry::ringOffsets(int ring) {
  std::vector<std::pair<int, int>> out;
  // Ring 0, and any negative ring, yields only the centre offset.
  if (ring <= 0) return {{0, 0}};
  for (int j = -ring; j <= ring; ++j) {
    for (int i = -ring; i <= ring; ++i) {
      if (std::max(std::abs(i), std::abs(j)) == ring) out.emplace_back(i, j);
    }
  }
  // Nearest first, then smaller j, then smaller i. Ring 1 comes out as (0,−1), (−1,0), (1,0),
  // (0,1), then the corners (−1,−1), (1,−1), (−1,1), (1,1), which makes placement deterministic.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    const int da = a.first * a.first + a.second * a.second;
    const int db = b.first * b.first + b.second * b.second;
    if (da != db) return da < db;
    if (a.second != b.second) return a.second < b.second;
    return a.first < b.first;
  });
  return out;
}

Point DocumentGeometry::nextFreePosition(const DesignDocument& doc, QSizeF workArea, double w, double h) {
  // Example: a 300×200 area with w=40 and h=20 gives sx=46, sy=26, halfW=22, halfH=12. The
  // candidates are (150,100), then (150,74), (104,100), (196,100), (150,126), and so on.
  const Point centre{workArea.width() / 2, workArea.height() / 2};
  const auto step = [](double v) {
    // A negative side uses its magnitude.
    return (v == 0 || !std::isfinite(v)) ? kFreeStep : std::abs(v) + kFreeStep;
  };
  const double sx = step(w);
  const double sy = step(h);
  // A side that is non-positive or not finite is tested as 0.1 mm.
  const auto extent = [](double v) { return (std::isfinite(v) && v > 0) ? v : 0.1; };
  const double halfW = extent(w) / 2 + kFreeMargin;
  const double halfH = extent(h) / 2 + kFreeMargin;

  std::vector<Rect> occupied;
  occupied.reserve(doc.elements().size());
  for (const ElementPtr& e : doc.elements()) {
    const Rect b = e->bounds();
    // Elements with zero bounds never block a candidate.
    if (!b.isZero()) occupied.push_back(b);
  }
  for (int ring = 0; ring < kFreePositionRings; ++ring) {
    for (const auto& [i, j] : ringOffsets(ring)) {
      const Point c{centre.x + i * sx, centre.y + j * sy};
      const Rect box{c.x - halfW, c.y - halfH, c.x + halfW, c.y + halfH};
      const bool taken = std::any_of(occupied.begin(), occupied.end(),
                                     [&box](const Rect& b) { return overlapsStrictly(box, b); });
      if (!taken) return c;
    }
  }
  // Every ring was blocked, so the centre is returned even though it overlaps something.
  return centre;
}

}  // namespace orbel
