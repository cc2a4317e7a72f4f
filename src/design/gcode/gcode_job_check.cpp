/*
 * Checks a design against GcodeLimits before any of its program is written. require checks the
 * park position, then walks every element of each output group. It checks the group settings once,
 * on the first element found, then checks each element's position, scale and bounds (widened by
 * overscan when the group scans lines) and each image's raster grid. Fill sweeps in vector groups
 * gather the union of their bounds, and the number of scan lines across that union is checked
 * after the group's elements.
 */
#include "design/gcode/gcode_job_check.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "design/gcode/gcode_build_error.h"
#include "design/model/design_document.h"
#include "design/model/image_element.h"

namespace orbel {

namespace {

// The largest absolute value among the edges, used as the distance from the origin: a rectangle
// from −30 to 80 in x and 5 to 10 in y gives 80.
double farthest(const Rect& r) {
  return std::max({std::fabs(r.left), std::fabs(r.right), std::fabs(r.top), std::fabs(r.bottom)});
}

bool finite(const Rect& r) {
  return std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.top) && std::isfinite(r.bottom);
}

bool anyNan(std::initializer_list<double> values) {
  return std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
}

// Refuses a distance from the origin beyond the limit (an infinite one included) or no number.
void requireWithin(double distance, const GcodeSubject& subject, const GcodeLimits& limits) {
  // NaN fails every comparison, so it must be caught first; an infinite distance is caught by the
  // `>` below as out of range.
  if (std::isnan(distance)) throw GcodeBuildError(GcodeRefusal::notFinite, subject);
  if (distance > limits.maxCoordinateMm)
    throw GcodeBuildError(GcodeRefusal::outOfRange, subject, 0, std::llround(limits.maxCoordinateMm));
}

void requireFinite(std::initializer_list<double> values, const GcodeSubject& subject) {
  for (double v : values)
    if (!std::isfinite(v)) throw GcodeBuildError(GcodeRefusal::notFinite, subject);
}

bool scansLines(const DesignGroup& group) {
  return group.type == GroupType::image || group.settings.fill;
}

void requireGroup(const DesignGroup& group, const GcodeLimits& limits) {
  const GcodeSubject subject = GcodeSubject::ofGroup(group);
  const GroupSettings& s = group.settings;
  if (s.loopCount > limits.maxPasses)
    throw GcodeBuildError(GcodeRefusal::tooManyPasses, subject, s.loopCount, limits.maxPasses);
  requireFinite({s.feedRate, s.m7.advanceOpen, s.m7.delayClose, s.m8.advanceOpen, s.m8.delayClose}, subject);
  if (scansLines(group)) {
    requireFinite({s.overscan}, subject);
    // Overscan extends the scan past the edges in either direction, so its absolute value is held
    // to the coordinate limit.
    requireWithin(std::fabs(s.overscan), subject, limits);
    // A zero, negative or non-finite interval would give an endless number of lines; −1 stands as
    // the shown count because none can be computed.
    if (!std::isfinite(s.scanInterval) || s.scanInterval <= 0)
      throw GcodeBuildError(GcodeRefusal::tooManyScanLines, subject, -1, limits.maxFillScanLines);
  }
  if (s.z.enabled) {
    requireFinite({s.z.startPos, s.z.perLoopMove}, subject);
    // The Z travel is the start plus every later step: a start of −2 with a step of −0.5 over 5
    // passes gives 2 + 0.5 × 4 = 4 mm.
    const double passes = std::max(0, s.loopCount - 1);
    requireWithin(std::fabs(s.z.startPos) + std::fabs(s.z.perLoopMove) * passes, subject, limits);
  }
}

void requireImage(const ImageElement& image, const GroupSettings& s, const GcodeSubject& subject,
                  const GcodeLimits& limits) {
  const double columns = GcodeJobCheck::gridSide(image.outputWidth(), s.scanInterval);
  const double rows = GcodeJobCheck::gridSide(image.outputHeight(), s.scanInterval);
  if (anyNan({columns, rows})) throw GcodeBuildError(GcodeRefusal::notFinite, subject);
  // A side of 0 counts as 1, as in the builder's own clamp of the grid, so a thin picture is still
  // judged by its other side.
  const double dots = std::max(columns, 1.0) * std::max(rows, 1.0);
  if (dots > static_cast<double>(limits.maxRasterDots)) {
    // The count is capped where it would overflow int64 when converted, so the message can still
    // show a number.
    const std::int64_t shown = dots >= 9.2e18 ? INT64_MAX : static_cast<std::int64_t>(dots);
    throw GcodeBuildError(GcodeRefusal::rasterTooLarge, subject, shown, limits.maxRasterDots);
  }
}

}  // namespace

double GcodeJobCheck::gridSide(double outputMm, double interval) {
  // Not clamped, unlike the builder's copy, so an overflowing or empty grid is seen here and
  // refused instead of silently fitted.
  return std::round(outputMm / interval);
}

double GcodeJobCheck::scanLines(double extentMm, double interval) {
  // The edge where the sweep starts counts as a line: 10 mm at 0.1 mm gives 101 lines.
  return std::floor(extentMm / interval) + 1;
}

void GcodeJobCheck::require(const DesignDocument& document, Point parkPosition, const GcodeLimits& limits) {
  requireWithin(std::max(std::fabs(parkPosition.x), std::fabs(parkPosition.y)), GcodeSubject::park(), limits);
  const std::vector<ElementPtr>& all = document.elements();
  for (const DesignGroup& group : document.groups()) {
    if (!group.settings.output) continue;
    const GroupSettings& s = group.settings;
    // Only a positive overscan widens the reach; a negative one is still held by requireGroup but
    // does not shrink the bounds.
    const bool widened = scansLines(group) && s.overscan > 0;
    std::optional<Rect> swept;
    bool any = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const ElementPtr& element = all[i];
      if (element->groupIndex() != group.index) continue;
      // The settings are checked only for a group that has an element, so an empty output group's
      // settings are never refused.
      if (!any) requireGroup(group, limits);
      any = true;
      const GcodeSubject subject = GcodeSubject::ofElement(static_cast<int>(i + 1), element, group);
      requireFinite({element->position().x, element->position().y, element->scaleX(), element->scaleY()},
                    subject);
      const Rect bounds = element->bounds();
      if (!finite(bounds)) {
        const bool nan = anyNan({bounds.left, bounds.right, bounds.top, bounds.bottom});
        throw GcodeBuildError(nan ? GcodeRefusal::notFinite : GcodeRefusal::outOfRange, subject, 0,
                              std::llround(limits.maxCoordinateMm));
      }
      requireWithin(farthest(bounds) + (widened ? s.overscan : 0), subject, limits);
      if (const auto* image = element->as<ImageElement>()) {
        if (group.type == GroupType::image) requireImage(*image, s, subject, limits);
      } else if (s.fill && group.type == GroupType::vector && !bounds.isZero()) {
        swept = swept ? swept->united(bounds) : bounds;
      }
    }
    if (swept) {
      const bool horizontal = s.scanDir == ScanDirection::topDown || s.scanDir == ScanDirection::bottomUp;
      // The lines step across the sweep: top-down or bottom-up sweeps count along the height, and
      // the others along the width.
      const double lines = scanLines(horizontal ? swept->height() : swept->width(), s.scanInterval);
      if (lines > static_cast<double>(limits.maxFillScanLines)) {
        throw GcodeBuildError(GcodeRefusal::tooManyScanLines, GcodeSubject::ofGroup(group),
                              static_cast<std::int64_t>(lines), limits.maxFillScanLines);
      }
    }
  }
}

}  // namespace orbel
