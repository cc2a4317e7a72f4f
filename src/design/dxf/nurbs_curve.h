#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "design/geometry/cubic_seg.h"
#include "design/geometry/point.h"

namespace orbel {

// The cubic Bézier approximation of a spline: where it starts, the segments from there, and
// whether a subdivision limit stopped the fit before it met the tolerance somewhere.
struct NurbsCubicFit {
  Point start;
  std::vector<CubicSeg> segs;
  bool hitLimit = false;

  bool operator==(const NurbsCubicFit&) const = default;
};

// A rational B-spline: degree p, n control points with weights, n + p + 1 knots.
struct NurbsCurve {
  int degree = 3;
  std::vector<Point> controlPoints;
  std::vector<double> weights;  // all 1.0 when the drawing gives none
  std::vector<double> knots;

  bool operator==(const NurbsCurve&) const = default;

  // Fitting stops halving a knot span after this many levels, and a spline after this many
  // segments, whatever the tolerance asks.
  static constexpr int kMaxDepth = 10;
  static constexpr int kMaxSegments = 4096;
  // Curve points evaluated per fitted piece: both ends, two thirds and fifteen checks.
  static constexpr int kPointsPerFit = 19;

  bool isValid() const;
  // (U[p], U[n]) of a curve with 0 < p < n and enough knots, else (0, 0).
  std::pair<double, double> domain() const;
  // Distinct knots strictly inside the domain (valid curves only).
  std::vector<double> interiorKnots() const;
  // Diagonal of the box around the finite control points; 0 without one.
  double controlDiagonal() const;
  // De Boor in homogeneous coordinates; t is held to the domain.
  Point pointAt(double t) const;

  // Cubic pieces within `tolerance` of the curve, one or more per knot span.
  NurbsCubicFit toCubicSegs(double tolerance) const;
  // The same, spending `work` (counted in control-point blends, (p + 1)² per curve point):
  // when it runs short, spans are no longer halved and the fit reports its limit.
  NurbsCubicFit toCubicSegs(double tolerance, int64_t& work) const;

  // What fitting every span once costs in work units, the least toCubicSegs spends.
  int64_t minimumFitWork() const;

 private:
  struct FitState;
  int findSpan(double t) const;
  // pointAt for a curve already known to be valid.
  Point evaluate(double t) const;
  bool fitSpan(FitState& state, double a, double b, int depth) const;
};

}  // namespace orbel
