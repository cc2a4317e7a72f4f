#pragma once

#include "design/geometry/point.h"

namespace orbel {

// The process-wide flattening tolerance: the largest distance, in millimetres, allowed between
// a curve and the polyline that replaces it. Set by the settings holder at start-up and on
// every change of the setting. Also holds the segment-count rules every flattening uses.
class CurveTolerance {
 public:
  static constexpr double kDefaultMm = 0.05;
  static constexpr double kMinMm = 0.005;
  static constexpr double kMaxMm = 0.5;
  static constexpr int kMaxBezierSteps = 512;
  static constexpr int kMinCircleSegments = 24;
  static constexpr int kMaxCircleSegments = 720;

  static double mm();
  // Clamped to 0.005..0.5; a value that is not finite is ignored.
  static void setMm(double value);

  // How far a cubic strays from its chord, bounded: 0.75 × the larger second difference of
  // its control points.
  static double cubicDeviation(Point p0, Point c1, Point c2, Point p3);
  // Equal parameter steps for a curve of that deviation to stay within the tolerance: 1..512
  // (512 when either value is not finite or the tolerance is not above 0).
  static int bezierSteps(double deviation, double tolerance);
  // Chords for an arc of that radius and sweep (radians, sign ignored) to stay within the
  // tolerance: between 24 and 720 per full turn, in proportion for shorter arcs. A tolerance
  // that is not a positive finite number means the global one; others are clamped to 0.005..0.5.
  static int arcSegments(double radius, double sweep, double tolerance);
  // arcSegments of a full turn, rounded up to a multiple of 4.
  static int circleSegments(double radius, double tolerance);
};

}  // namespace orbel
