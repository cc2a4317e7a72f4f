#pragma once

#include <cstdint>
#include <optional>

#include "design/font/font_bytes.h"

namespace orbel {

// The character map of a TrueType/OpenType font: the (3, 10) format 12, (3, 1) format 4 and
// first Unicode-platform subtables. Lookups never throw; what is not mapped is glyph 0.
class TtfCmap {
 public:
  TtfCmap() = default;
  // cmap table at the offset; a broken record list leaves the map empty.
  TtfCmap(const FontBytes& bytes, uint64_t cmapOffset);

  uint32_t lookup(const FontBytes& bytes, char32_t codePoint) const;

 private:
  struct Subtable {
    uint64_t offset = 0;
    uint16_t format = 0;
    // Well-formed tables are sorted and without overlaps, which allows a binary search that
    // finds the same entry as the first-match scan.
    bool sorted = false;
  };

  static uint32_t lookupIn(const FontBytes& bytes, const Subtable& table, char32_t c);
  static uint32_t format4(const FontBytes& bytes, const Subtable& table, char32_t c);
  static uint32_t format12(const FontBytes& bytes, const Subtable& table, char32_t c);
  static Subtable describe(const FontBytes& bytes, uint64_t offset);

  std::optional<Subtable> full_;     // (3, 10) format 12
  std::optional<Subtable> bmp_;      // (3, 1) format 4
  std::optional<Subtable> unicode_;  // first platform 0 record
};

}  // namespace orbel
