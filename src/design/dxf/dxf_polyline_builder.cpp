/*
 * Turns polyline vertex lists into paths of straight lines and circular arcs, with each vertex's
 * bulge describing the edge that leaves it.
 */
#include "design/dxf/dxf_polyline_builder.h"

#include <cmath>

namespace orbel {

std::optional<EllipticArcSeg> DxfPolylineBuilder::bulgeArc(Point p1, Point p2, double bulge) {
  if (!std::isfinite(bulge) || p1 == p2) return std::nullopt;
  const double chord = distance(p1, p2);
  // Since bulge is tan(θ/4), θ is 4·atan(bulge), its sign giving the turning direction: bulge 1
  // gives θ = π, a half circle.
  const double theta = 4 * std::atan(bulge);
  const double half = theta / 2;
  if (std::abs(std::sin(half)) < 1e-9) return std::nullopt;
  // Chord = 2r·sin(θ/2); a half circle over a chord of 2 has radius 1.
  const double radius = std::abs(chord / (2 * std::sin(half)));
  if (!std::isfinite(radius) || radius <= 0) return std::nullopt;
  // Unit left normal of the chord; the centre lies (chord/2)/tan(θ/2) along it, which for a half
  // circle is about 0, so the centre sits at the chord's midpoint.
  const Point normal = Point{-(p2.y - p1.y), p2.x - p1.x} * (1 / chord);
  const Point center = (p1 + p2) * 0.5 + normal * (chord / 2 / std::tan(half));
  if (!std::isfinite(center.x) || !std::isfinite(center.y)) return std::nullopt;
  return EllipticArcSeg{center, radius, radius, 0, std::atan2(p1.y - center.y, p1.x - center.x), theta};
}

std::optional<VectorPath> DxfPolylineBuilder::build(const std::vector<DxfVertex>& vertices, bool closed) {
  if (vertices.size() < 2) return std::nullopt;
  std::vector<PathSeg> segs;
  segs.reserve(vertices.size());
  for (size_t i = 0; i + 1 < vertices.size(); ++i) {
    const DxfVertex& from = vertices[i];
    const Point to = vertices[i + 1].point;
    std::optional<EllipticArcSeg> arc;
    // An edge whose bulge arc degenerates is drawn straight instead.
    if (from.bulge != 0) arc = bulgeArc(from.point, to, from.bulge);
    if (arc)
      segs.emplace_back(*arc);
    else
      segs.emplace_back(LineSeg{to});
  }
  const DxfVertex& last = vertices.back();
  // A degenerate closing arc adds nothing, leaving the closing edge to the closed flag.
  if (closed && last.bulge != 0) {
    if (const auto arc = bulgeArc(last.point, vertices.front().point, last.bulge)) segs.emplace_back(*arc);
  }
  return VectorPath(vertices.front().point, std::move(segs), closed);
}

}  // namespace orbel
