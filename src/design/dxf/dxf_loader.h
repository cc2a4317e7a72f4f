#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

#include "design/dxf/dxf_parse_result.h"

namespace orbel {

// Reads the two-dimensional curves of an ASCII DXF drawing. Deliberately small: it looks for
// entity starts anywhere in the file (sections, blocks, layers and units are not tracked) and
// reads the group codes it knows. Coordinates are taken as millimetres, z is ignored. Never
// fails on content: unreadable numbers take their defaults, degenerate entities are dropped and
// unsupported ones are counted by type.
class DxfLoader {
 public:
  // Splines of higher degree are skipped: no drawing program writes them, and evaluation costs
  // grow with the square of the degree.
  static constexpr int kMaxSplineDegree = 64;
  // Curve evaluation work one file may spend on fitting splines (control-point blends), about a
  // second; later splines that cannot be fitted within what is left are skipped.
  static constexpr int64_t kSplineWorkBudget = 400'000'000;

  static DxfParseResult parse(const QString& text);
  static DxfParseResult parseUtf8(std::string_view text);
};

}  // namespace orbel
