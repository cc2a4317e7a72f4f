#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "design/model/polyline.h"

namespace orbel {

class TtfFont;

// Layout choices for TextToPaths::convert beyond font, text, size and tolerance.
struct TextLayoutOptions {
  double charSpacing = 0;                                 // mm added after every character and blank
  std::shared_ptr<const TtfFont> fallback;                // tried first for characters the font lacks
  std::vector<std::shared_ptr<const TtfFont>> fallbacks;  // then these, in order
  double lineSpacing = 1.0;                               // line pitch as a factor of size
};

// A text as closed outline polylines in millimetres, centred on the origin. Lines are left
// aligned; each glyph's overlapping contours are merged. size is about the height of capitals
// (0.7 em); glyphs are spaced by their outlines, not by their advance widths.
class TextToPaths {
 public:
  // tolerance in mm; a value that is not a positive finite number means the curve tolerance.
  static std::vector<Polyline> convert(const TtfFont& font, const QString& text, double size,
                                       double tolerance, const TextLayoutOptions& options = {});
};

}  // namespace orbel
