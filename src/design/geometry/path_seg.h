/*
 * Dispatches the common segment operations over the three segment kinds with std::visit, so
 * callers can walk a path without knowing each segment's kind. Every alternative must provide end,
 * boundsFrom, flattenInto and translated, or these helpers fail to compile.
 */
#pragma once

#include <variant>
#include <vector>

#include "design/geometry/cubic_seg.h"
#include "design/geometry/elliptic_arc_seg.h"
#include "design/geometry/line_seg.h"

namespace orbel {

// One segment of a VectorPath; each kind begins where the previous segment ended.
using PathSeg = std::variant<LineSeg, CubicSeg, EllipticArcSeg>;

inline Point segEnd(const PathSeg& seg) {
  return std::visit([](const auto& s) { return s.end(); }, seg);
}
inline Rect segBoundsFrom(const PathSeg& seg, Point from) {
  return std::visit([from](const auto& s) { return s.boundsFrom(from); }, seg);
}
inline void segFlattenInto(const PathSeg& seg, std::vector<Point>& out, Point from, double tolerance,
                           double scale) {
  std::visit([&](const auto& s) { s.flattenInto(out, from, tolerance, scale); }, seg);
}
inline PathSeg segTranslated(const PathSeg& seg, Point offset) {
  // The explicit PathSeg return type lets each branch give back its own kind wrapped in the
  // variant.
  return std::visit([offset](const auto& s) -> PathSeg { return s.translated(offset); }, seg);
}
inline bool segIsCurve(const PathSeg& seg) {
  return !std::holds_alternative<LineSeg>(seg);
}

}  // namespace orbel
