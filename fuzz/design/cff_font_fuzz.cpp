// Property: any bytes given as a CFF table either fail construction with FontFormatError or make
// a font whose charstrings run (subroutines nested at most 32 deep, work per glyph bounded)
// without crashing, hanging or recursing without bound, into closed polylines of finite points.
#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "design/font/cff_font.h"
#include "design/font/font_format_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const orbel::CffFont font(bytes, 0);
    const uint32_t glyphs = std::min<uint32_t>(font.glyphCount(), 32);
    for (uint32_t g = 0; g < glyphs + 1; ++g) {
      for (double tolerance : {0.5, 0.0}) {
        for (const orbel::Polyline& line : font.glyphPolylines(g, tolerance)) {
          if (!line.closed || line.points.size() < 2) std::abort();
          for (const orbel::Point& p : line.points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
          }
        }
      }
    }
  } catch (const orbel::FontFormatError&) {
  }
  return 0;
}
