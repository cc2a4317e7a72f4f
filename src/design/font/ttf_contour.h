#pragma once

#include <span>
#include <vector>

#include "design/font/glyph_budget.h"
#include "design/geometry/point.h"

namespace orbel {

// One TrueType contour (points with on-curve flags) as the points of a closed polyline, its
// quadratic pieces flattened to the tolerance (font units). A contour without on-curve points
// uses its points and their midpoints as vertices.
std::vector<Point> tessellateTtfContour(std::span<const Point> points, std::span<const bool> onCurve,
                                        double tolerance, GlyphBudget& budget);

}  // namespace orbel
