/*
 * Finds the area a job covers on the machine bed. For each output group, element bounds are joined
 * into content, and the same bounds widened by the group's overscan along its scan axis are joined
 * into the overscan area. Both are then checked against the work area with a tolerance.
 */
#include "design/gcode/job_bounds.h"

#include <algorithm>

#include "design/model/design_document.h"

namespace orbel {

namespace {

void unite(std::optional<Rect>& into, const Rect& r) {
  // The first rectangle starts the union; later ones are joined into it.
  into = into ? into->united(r) : r;
}

}  // namespace

JobBounds JobBounds::of(const DesignDocument& document, const QSizeF& workArea) {
  JobBounds result;
  result.workArea = workArea;
  for (const DesignGroup& group : document.groups()) {
    const GroupSettings& settings = group.settings;
    if (!settings.output) continue;
    // Overscan counts only for image groups or filled groups, and only when positive; other groups
    // are widened by 0.
    const bool scans = group.type == GroupType::image || settings.fill;
    const double overscan = scans && settings.overscan > 0 ? settings.overscan : 0.0;
    result.largestOverscan = std::max(result.largestOverscan, overscan);
    const bool horizontal =
        settings.scanDir == ScanDirection::topDown || settings.scanDir == ScanDirection::bottomUp;
    for (const ElementPtr& element : document.elementsOfGroup(group.index)) {
      const Rect bounds = element->bounds();
      // Elements with zero bounds are left out of both areas.
      if (bounds.isZero()) continue;
      unite(result.content, bounds);
      unite(result.overscan, inflateAlongFastAxis(bounds, horizontal, overscan));
    }
  }
  return result;
}

Rect JobBounds::inflateAlongFastAxis(const Rect& rect, bool horizontal, double overscan) {
  // Horizontal scans widen the rectangle left and right: left 10 and right 20 with overscan 2 give
  // 8 to 22.
  if (horizontal) return {rect.left - overscan, rect.top, rect.right + overscan, rect.bottom};
  return {rect.left, rect.top - overscan, rect.right, rect.bottom + overscan};
}

bool JobBounds::isOut(const std::optional<Rect>& r) const {
  return r && (r->left < -kToleranceMm || r->top < -kToleranceMm ||
               r->right > workArea.width() + kToleranceMm || r->bottom > workArea.height() + kToleranceMm);
}

bool JobBounds::contentOut() const {
  return isOut(content);
}

bool JobBounds::overscanOut() const {
  // This is true only when the content fits, so at most one of contentOut and overscanOut is true.
  return !isOut(content) && isOut(overscan);
}

std::optional<Rect> JobBounds::offending() const {
  if (isOut(content)) return content;
  if (isOut(overscan)) return overscan;
  return std::nullopt;
}

// Unlike isOut, no tolerance applies here. A negative top is reported as bottom overflow and a
// bottom past the height as top overflow: top -3 gives bottom = 3.
JobOverflow JobBounds::overflowOf(const Rect& r) const {
  JobOverflow o;
  o.left = r.left < 0 ? -r.left : 0;
  o.bottom = r.top < 0 ? -r.top : 0;
  o.right = r.right > workArea.width() ? r.right - workArea.width() : 0;
  o.top = r.bottom > workArea.height() ? r.bottom - workArea.height() : 0;
  return o;
}

}  // namespace orbel
