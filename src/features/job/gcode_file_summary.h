#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <optional>

#include "design/geometry/rect.h"

namespace orbel {

// What a G-code file would make the machine do, read without running it: how many lines go to
// the controller, where the head travels and where it burns. Rectangles are in machine
// millimetres, y upward (top is the smaller y). Arcs count with the whole circle they lie on, so
// the bounds may be larger than the path, never smaller.
struct GcodeFileSummary {
  std::int64_t lines = 0;
  std::optional<Rect> travel;
  std::optional<Rect> burn;
  // Relative moves (G91) were found: the bounds assume the head starts at the origin.
  bool relative = false;

  bool operator==(const GcodeFileSummary&) const = default;

  // Any bytes; never throws. Lines of other controllers' words are skipped.
  static GcodeFileSummary of(QByteArrayView program);
};

}  // namespace orbel
