#pragma once

#include <QSizeF>
#include <optional>

#include "design/geometry/rect.h"

namespace orbel {

class DesignDocument;

// Millimetres a rectangle reaches beyond each edge of the work area; 0 where it is inside.
// "bottom" is below y = 0, "top" beyond the far edge (y = height).
struct JobOverflow {
  double bottom = 0;
  double left = 0;
  double right = 0;
  double top = 0;

  bool operator==(const JobOverflow&) const = default;
};

// The rectangle a job covers, with and without the overscan run-on, against the machine's travel.
// Rectangles are in design coordinates (y upward): top is the smaller y.
struct JobBounds {
  // Edges may stray this far outside the work area before a rectangle counts as out.
  static constexpr double kToleranceMm = 0.01;

  std::optional<Rect> content;   // union of the bounds of all elements of output groups
  std::optional<Rect> overscan;  // the same, each element widened by its group's overscan
  QSizeF workArea;
  double largestOverscan = 0;

  bool operator==(const JobBounds&) const = default;

  static JobBounds of(const DesignDocument& document, const QSizeF& workArea);
  // The rectangle widened by the overscan on both sides along x (horizontal scan lines) or y.
  static Rect inflateAlongFastAxis(const Rect& rect, bool horizontal, double overscan);

  bool contentOut() const;
  // The overscan leaves the work area although the content itself fits.
  bool overscanOut() const;
  bool anyOut() const { return contentOut() || overscanOut(); }
  // The content rectangle when it is out, else the overscan rectangle when that is out.
  std::optional<Rect> offending() const;
  JobOverflow overflowOf(const Rect& r) const;

 private:
  bool isOut(const std::optional<Rect>& r) const;
};

}  // namespace orbel
