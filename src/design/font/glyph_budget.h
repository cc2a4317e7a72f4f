#pragma once

#include <cstdint>

#include "design/font/font_format_error.h"

namespace orbel {

// The work one glyph outline may cost (points drawn and components expanded). Far above any
// real glyph; a hostile font that asks for more gets a blank glyph instead of a stalled program.
class GlyphBudget {
 public:
  static constexpr int64_t kDefault = 2'000'000;

  explicit GlyphBudget(int64_t units = kDefault) : remaining_(units) {}
  void spend(int64_t units) {
    remaining_ -= units;
    if (remaining_ < 0) throw FontFormatError("glyph outline too large");
  }

 private:
  int64_t remaining_;
};

}  // namespace orbel
