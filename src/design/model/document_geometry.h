#pragma once

#include <QSizeF>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "design/model/design_document.h"

namespace orbel {

// The spatial questions the canvas and the editing operations ask of a document: what lies
// under a point or a marquee, where a new element fits, how far a move may go. Pure functions.
class DocumentGeometry {
 public:
  // The element under the point: images, and filled elements with a closed outline, are hit
  // inside their bounds widened by the tolerance; everything else within the tolerance of its
  // outline. Of several hits the one with the smallest bounds area, the earlier on a tie.
  static ElementPtr hitTest(const DesignDocument& doc, Point point, double toleranceMm);
  // Ids, in document order, of elements whose bounds lie inside the rectangle.
  static std::vector<QString> idsContainedInRect(const DesignDocument& doc, const Rect& rect);
  // Ids, in document order, of elements whose outline touches the rectangle (images: whose
  // bounds overlap it).
  static std::vector<QString> idsCrossingRect(const DesignDocument& doc, const Rect& rect);
  // The union of the non-empty bounds of the elements with those ids; absent when none.
  static std::optional<Rect> boundsOf(const DesignDocument& doc, const std::vector<QString>& ids);
  // The delta limited so that elements inside the work area stay inside; an axis on which they
  // are larger than the area is not limited, and elements partly outside may only move inwards.
  static Point clampDeltaToWorkArea(const DesignDocument& doc, const std::vector<QString>& ids, Point delta,
                                    QSizeF workArea);
  // Where an element of w × h mm is placed when it does not come from the canvas: the first
  // candidate around the work area's centre, ring by ring, whose box keeps 2 mm from every
  // element; the centre when none of 25 rings has room.
  static Point nextFreePosition(const DesignDocument& doc, QSizeF workArea, double w, double h);
  // The integer offsets (i, j) with max(|i|, |j|) = ring, nearest first, then by j, then by i.
  static std::vector<std::pair<int, int>> ringOffsets(int ring);

  // Distance from a point to the segment a-b (its start when the segment has length 0).
  static double distanceToSegment(Point p, Point a, Point b);
  // Whether segment a-b touches the rectangle: an end inside (left/top inclusive, right/bottom
  // exclusive) or a proper crossing of one of its edges.
  static bool segmentTouchesRect(Point a, Point b, const Rect& rect);
};

}  // namespace orbel
