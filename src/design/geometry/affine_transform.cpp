#include "design/geometry/affine_transform.h"

#include <cmath>
#include <variant>
#include <vector>

namespace orbel {

AffineTransform AffineTransform::rotation(double radians) {
  const double cs = std::cos(radians), sn = std::sin(radians);
  return {cs, sn, -sn, cs, 0, 0};
}

AffineTransform AffineTransform::operator*(const AffineTransform& n) const {
  return {a * n.a + c * n.b, b * n.a + d * n.b,     a * n.c + c * n.d,
          b * n.c + d * n.d, a * n.e + c * n.f + e, b * n.e + d * n.f + f};
}

bool AffineTransform::isFinite() const {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e) &&
         std::isfinite(f);
}

namespace {

// The arc's ellipse is centre + E·(cos t, sin t) with E = R(rotation)·diag(rx, ry). Its image
// has the matrix L·E, split again into R(φ)·diag(sx, sy)·R(θ) by the closed-form 2×2 singular
// value decomposition, so the new parameter is t + θ.
EllipticArcSeg transformArc(const EllipticArcSeg& s, const AffineTransform& m) {
  const double cr = std::cos(s.rotation), sr = std::sin(s.rotation);
  // E columns: R·(rx, 0) and R·(0, ry).
  const double e00 = cr * s.radiusX, e10 = sr * s.radiusX;
  const double e01 = -sr * s.radiusY, e11 = cr * s.radiusY;
  double p = m.a * e00 + m.c * e10, q = m.a * e01 + m.c * e11;
  double r = m.b * e00 + m.d * e10, u = m.b * e01 + m.d * e11;
  double start = s.startAngle, sweep = s.sweep;
  if (p * u - q * r < 0) {
    // A mirror: E·diag(1, −1) has a positive determinant and runs the parameter backwards.
    q = -q;
    u = -u;
    start = -start;
    sweep = -sweep;
  }
  const double ee = (p + u) / 2, ff = (p - u) / 2, gg = (r + q) / 2, hh = (r - q) / 2;
  const double qq = std::hypot(ee, hh), rr = std::hypot(ff, gg);
  const double a1 = std::atan2(gg, ff), a2 = std::atan2(hh, ee);
  const double theta = (a2 - a1) / 2, phi = (a2 + a1) / 2;
  return {m.map(s.center), qq + rr, qq - rr, phi, start + theta, sweep};
}

}  // namespace

VectorPath transformPath(const VectorPath& path, const AffineTransform& m) {
  if (m.isIdentity()) return path;
  std::vector<PathSeg> segs;
  segs.reserve(path.segs().size());
  for (const PathSeg& seg : path.segs()) {
    if (const auto* l = std::get_if<LineSeg>(&seg))
      segs.push_back(LineSeg{m.map(l->to)});
    else if (const auto* cu = std::get_if<CubicSeg>(&seg))
      segs.push_back(CubicSeg{m.map(cu->c1), m.map(cu->c2), m.map(cu->to)});
    else
      segs.push_back(transformArc(std::get<EllipticArcSeg>(seg), m));
  }
  return VectorPath(m.map(path.start()), std::move(segs), path.closed());
}

}  // namespace orbel
