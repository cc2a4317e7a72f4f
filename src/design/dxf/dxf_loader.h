#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

#include "design/dxf/dxf_parse_result.h"

namespace orbel {

// Reads the two-dimensional curves of an ASCII DXF drawing: the model space entities (paper
// space when the model is empty), with block references placed, colours by layer and by block
// resolved, layers that are off or frozen left out and the header's units converted to
// millimetres (unitless drawings are millimetres). A bare list of entities without sections
// loads too. z is ignored. Never fails on content: unreadable numbers take their defaults,
// degenerate entities are dropped and unsupported ones are counted by type.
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
