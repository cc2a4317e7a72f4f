#pragma once

#include <QString>
#include <array>
#include <optional>

#include "design/geometry/rect.h"

namespace orbel {

// The typed size and position of a selection: four texts X, Y, W, H shown with one decimal and
// read back into a placement. An unreadable or out-of-range field keeps the current value.
class GeometryEntry {
 public:
  enum class Field { x, y, w, h };

  struct Placement {
    Point topLeft;
    double width = 0;
    double height = 0;
    bool operator==(const Placement&) const = default;
  };

  // The texts of the fields for the bounds, in the order X, Y, W, H.
  static std::array<QString, 4> textsFor(const Rect& bounds);
  // The placement the texts ask for after the field `edited` changed; with the aspect lock on
  // and bounds of positive size, the other side follows the edited one.
  static Placement read(const Rect& bounds, const std::array<QString, 4>& texts, Field edited, bool locked);
};

}  // namespace orbel
