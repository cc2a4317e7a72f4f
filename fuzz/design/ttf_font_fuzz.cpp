// Property: any bytes given as a font file either fail construction with FontFormatError or make
// a font whose character lookups, glyph outlines (simple, composite, CFF) and name table answer
// without crashing, without unbounded recursion and in bounded time; every outline it returns
// is closed and made of finite points.
#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "design/font/font_bytes.h"
#include "design/font/font_format_error.h"
#include "design/font/text_to_paths.h"
#include "design/font/ttf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const orbel::TtfFont font(bytes);
    if (font.unitsPerEm() <= 0) std::abort();
    for (char32_t c : {U'A', U'a', U'0', U' ', U'中', U'\U0001F600', char32_t(0xFFFF)})
      (void)font.cmapLookup(c);
    const uint32_t glyphs = std::min<uint32_t>(font.glyphCount(), 24);
    for (uint32_t g = 0; g < glyphs + 2; ++g) {
      for (const orbel::Polyline& line : font.getGlyphPolylines(g)) {
        if (!line.closed) std::abort();
        for (const orbel::Point& p : line.points) {
          if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
        }
      }
    }
    (void)orbel::TextToPaths::convert(font, QStringLiteral("Ag中"), 10, 0.05);
    if (const auto name = font.tableOffset("name")) {
      const orbel::FontBytes view{QByteArrayView(bytes)};
      if (*name < view.size()) {
        (void)orbel::TtfFont::readNameInfoFromTable(QByteArrayView(bytes).sliced(qsizetype(*name)), 1033);
      }
    }
  } catch (const orbel::FontFormatError&) {
  }
  return 0;
}
