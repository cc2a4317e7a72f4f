/*
 * Lays a string out glyph by glyph, left to right, with each new line placed below the last. Each
 * glyph's merged outline is scaled from its own font's units into millimetres. At the end
 * everything is shifted so that the bounding box is centred on the origin. A character that no
 * font maps advances the pen by half the size.
 */
#include "design/font/text_to_paths.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <limits>

#include "design/font/contour_merge.h"
#include "design/font/ttf_font.h"
#include "design/geometry/curve_tolerance.h"
#include "design/geometry/rect.h"

namespace orbel {

namespace {

// The font that maps c and its glyph, looking in the font, the single fallback, then the list.
std::pair<const TtfFont*, uint32_t> findGlyph(const TtfFont& font, char32_t c,
                                              const TextLayoutOptions& options) {
  // Glyph 0 means unmapped, so only a nonzero id ends the search; null entries in the list are
  // skipped.
  if (const uint32_t g = font.cmapLookup(c)) return {&font, g};
  if (options.fallback) {
    if (const uint32_t g = options.fallback->cmapLookup(c)) return {options.fallback.get(), g};
  }
  for (const auto& f : options.fallbacks) {
    if (!f) continue;
    if (const uint32_t g = f->cmapLookup(c)) return {f.get(), g};
  }
  return {nullptr, 0};
}

}  // namespace

std::vector<Polyline> TextToPaths::convert(const TtfFont& font, const QString& text, double size,
                                           double tolerance, const TextLayoutOptions& options) {
  std::vector<Polyline> out;
  if (text.isEmpty()) return out;
  if (!std::isfinite(tolerance) || tolerance <= 0) tolerance = CurveTolerance::mm();

  Point pen;
  for (const char32_t c : text.toUcs4()) {
    if (c == U'\n' || c == U'\r') {
      pen = {0, pen.y - options.lineSpacing * size};
      continue;
    }
    if (c == U' ' || c == U'\t') {
      pen.x += 0.25 * size + options.charSpacing;
      continue;
    }
    const auto [owner, glyph] = findGlyph(font, c, options);
    if (!owner) {
      pen.x += 0.5 * size + options.charSpacing;
      continue;
    }
    const double upem = owner->unitsPerEm();
    // Scales 0.7 em to size. With 1000 units per em and size 7 mm, k = 0.01 mm per unit, so a 0.05
    // mm tolerance becomes 5 font units for flattening.
    const double k = size / (upem * 0.7);
    const std::vector<Polyline> outline = ContourMerge::merge(owner->getGlyphPolylines(glyph, tolerance / k));
    double maxX = -std::numeric_limits<double>::infinity();
    for (const Polyline& line : outline) {
      Polyline placed{{}, line.closed};
      placed.points.reserve(line.points.size());
      for (const Point& p : line.points) {
        maxX = std::max(maxX, p.x);
        placed.points.push_back({p.x * k + pen.x, p.y * k + pen.y});
      }
      out.push_back(std::move(placed));
    }
    // A glyph with no outline leaves maxX at −∞, so it advances only by the 0.1 em gap and the
    // character spacing.
    pen.x += std::max(maxX, 0.0) * k + 0.1 * upem * k + options.charSpacing;
  }

  bool any = false;
  Rect box;
  for (const Polyline& line : out) {
    for (const Point& p : line.points) {
      box = any ? box.including(p) : Rect::at(p);
      any = true;
    }
  }
  // With no points at all, for example text made only of blanks, the result is returned unshifted.
  if (!any) return out;
  const Point shift = -box.center();
  for (Polyline& line : out) {
    for (Point& p : line.points) p = p + shift;
  }
  return out;
}

}  // namespace orbel
