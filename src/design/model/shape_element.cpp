/*
 * Builds the outline of a shape centred on the local origin from parameters fixed at construction.
 * localPath returns an exact path of lines and arcs, localPolylines flattens that path at the
 * element's flattening scale on every call, and localBounds gives the box without building the
 * path.
 */
#include "design/model/shape_element.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "design/geometry/curve_tolerance.h"

namespace orbel {

namespace {

constexpr double kPi = std::numbers::pi;

// A closed rectangle from (-a,-b) through the other three corners; the closed flag supplies the
// fourth side.
VectorPath rectPath(double a, double b) {
  return VectorPath({-a, -b}, {LineSeg{{a, -b}}, LineSeg{{a, b}}, LineSeg{{-a, b}}}, true);
}

}  // namespace

VectorPath ShapeElement::localPath() const {
  const double a = width_ / 2;
  const double b = height_ / 2;
  switch (shape_) {
    case ShapeType::circle: {
      const EllipticArcSeg arc{{0, 0}, radius_, radius_, 0, 0, 2 * kPi};
      return VectorPath(arc.start(), {arc}, true);
    }
    case ShapeType::rect:
      return rectPath(a, b);
    case ShapeType::roundedRect: {
      // The corner radius is limited to half the shorter side, by magnitude: 10 × 4 with radius 3
      // gets corners of 2, and a radius of 0 or less gives a plain rectangle.
      const double c = std::clamp(cornerRadius_, 0.0, std::min(std::abs(a), std::abs(b)));
      if (c == 0) return rectPath(a, b);
      const EllipticArcSeg arcs[4] = {
          {{-a + c, -b + c}, c, c, 0, kPi, kPi / 2},
          {{a - c, -b + c}, c, c, 0, 3 * kPi / 2, kPi / 2},
          {{a - c, b - c}, c, c, 0, 0, kPi / 2},
          {{-a + c, b - c}, c, c, 0, kPi / 2, kPi / 2},
      };
      // Each corner arc is followed by a line to the next arc's start; the closed flag adds the
      // last side from the fourth arc back to the first.
      std::vector<PathSeg> segs;
      for (int i = 0; i < 4; ++i) {
        segs.push_back(arcs[i]);
        if (i < 3) segs.push_back(LineSeg{arcs[i + 1].start()});
      }
      return VectorPath(arcs[0].start(), std::move(segs), true);
    }
    case ShapeType::line:
      // A line runs along x through the origin; height plays no part.
      return VectorPath({-a, 0}, {LineSeg{{a, 0}}}, false);
  }
  return {};
}

ElementPtr ShapeElement::copyWith(const ElementChanges& changes) const {
  return std::make_shared<const ShapeElement>(applied(common(), changes), shape_, width_, height_, radius_,
                                              cornerRadius_);
}

Rect ShapeElement::localBounds() const {
  double w = std::abs(width_);
  double h = std::abs(height_);
  if (shape_ == ShapeType::circle) w = h = 2 * std::abs(radius_);
  if (shape_ == ShapeType::line) h = 0;
  return {-w / 2, -h / 2, w / 2, h / 2};
}

std::vector<Polyline> ShapeElement::localPolylines() const {
  return {localPath().flatten(flatteningScale(), CurveTolerance::mm())};
}

QString ShapeElement::typeName() const {
  switch (shape_) {
    case ShapeType::circle:
      return QStringLiteral("圆形");
    case ShapeType::rect:
      return QStringLiteral("矩形");
    case ShapeType::roundedRect:
      return QStringLiteral("圆角矩形");
    case ShapeType::line:
      return QStringLiteral("线段");
  }
  return {};
}

bool ShapeElement::sameKindEquals(const DesignElement& other) const {
  // The cast is unchecked, so other must be a ShapeElement.
  const auto& o = static_cast<const ShapeElement&>(other);
  return shape_ == o.shape_ && width_ == o.width_ && height_ == o.height_ && radius_ == o.radius_ &&
         cornerRadius_ == o.cornerRadius_;
}

}  // namespace orbel
