/*
 * Reads the cmap record list once and remembers where three kinds of subtable live and whether
 * each one is sorted. Each lookup then reads the chosen subtable from the font bytes again.
 * Supplementary characters are looked up only in the format 12 table. A read past the end of the
 * data gives glyph 0 rather than an exception.
 */
#include "design/font/ttf_cmap.h"

namespace orbel {

TtfCmap::TtfCmap(const FontBytes& bytes, uint64_t cmapOffset) {
  try {
    const uint16_t count = bytes.u16(cmapOffset + 2);
    for (uint32_t i = 0; i < count; ++i) {
      // Each record is 8 bytes after the 4-byte header: platform, encoding, and a 32-bit offset
      // from the start of the cmap table.
      const uint64_t rec = cmapOffset + 4 + uint64_t(i) * 8;
      const uint16_t platform = bytes.u16(rec);
      const uint16_t encoding = bytes.u16(rec + 2);
      const uint64_t offset = cmapOffset + bytes.u32(rec + 4);
      if (!bytes.contains(offset, 2)) continue;
      const uint16_t format = bytes.u16(offset);
      // Only the first record of each kind is kept; a later duplicate never replaces it.
      if (platform == 3 && encoding == 10 && format == 12 && !full_) full_ = describe(bytes, offset);
      if (platform == 3 && encoding == 1 && format == 4 && !bmp_) bmp_ = describe(bytes, offset);
      if (platform == 0 && !unicode_) unicode_ = describe(bytes, offset);
    }
  } catch (const FontFormatError&) {
    // Keeps the records read so far.
  }
}

TtfCmap::Subtable TtfCmap::describe(const FontBytes& bytes, uint64_t offset) {
  Subtable t{offset, bytes.u16(offset), false};
  try {
    if (t.format == 4) {
      const uint32_t segX2 = bytes.u16(offset + 6);
      const uint32_t segs = segX2 / 2;
      const uint64_t ends = offset + 14;
      // Start codes follow the end codes after a 2-byte pad, hence the + 2.
      const uint64_t starts = ends + segX2 + 2;
      bytes.require(ends, segX2);
      bytes.require(starts, segX2);
      bool sorted = true;
      for (uint32_t i = 0; i < segs && sorted; ++i) {
        const uint16_t s = bytes.u16(starts + 2 * i);
        const uint16_t e = bytes.u16(ends + 2 * i);
        // Sorted means each segment is non-empty and starts after the previous one ends; any
        // overlap or disorder sends lookups to the linear scan.
        sorted = s <= e && (i == 0 || s > bytes.u16(ends + 2 * (i - 1)));
      }
      t.sorted = sorted;
    } else if (t.format == 12) {
      const uint32_t groups = bytes.u32(offset + 12);
      // A group array that runs past the data leaves sorted false; a later scan that reads past
      // the end is caught in lookupIn and gives 0.
      if (!bytes.contains(offset + 16, uint64_t(groups) * 12)) return t;
      bool sorted = true;
      for (uint32_t i = 0; i < groups && sorted; ++i) {
        const uint64_t g = offset + 16 + uint64_t(i) * 12;
        const uint32_t s = bytes.u32(g);
        const uint32_t e = bytes.u32(g + 4);
        sorted = s <= e && (i == 0 || s > bytes.u32(g - 12 + 4));
      }
      t.sorted = sorted;
    }
  } catch (const FontFormatError&) {
    t.sorted = false;
  }
  return t;
}

uint32_t TtfCmap::lookup(const FontBytes& bytes, char32_t c) const {
  if (c >= 0x10000) return full_ ? lookupIn(bytes, *full_, c) : 0;
  // The format 12 table also covers the BMP, so it is preferred there too; a platform 0 subtable
  // in another format makes lookupIn return 0.
  const std::optional<Subtable>& table = full_ ? full_ : bmp_ ? bmp_ : unicode_;
  return table ? lookupIn(bytes, *table, c) : 0;
}

uint32_t TtfCmap::lookupIn(const FontBytes& bytes, const Subtable& table, char32_t c) {
  try {
    if (table.format == 4) return format4(bytes, table, c);
    if (table.format == 12) return format12(bytes, table, c);
  } catch (const FontFormatError&) {
  }
  return 0;
}

uint32_t TtfCmap::format4(const FontBytes& bytes, const Subtable& table, char32_t c) {
  const uint64_t o = table.offset;
  const uint32_t segX2 = bytes.u16(o + 6);
  const uint32_t segs = segX2 / 2;
  const uint64_t ends = o + 14;
  const uint64_t starts = ends + segX2 + 2;
  const uint64_t deltas = starts + segX2;
  const uint64_t rangeOffsets = deltas + segX2;

  std::optional<uint32_t> found;
  if (table.sorted) {
    uint32_t lo = 0;
    uint32_t hi = segs;
    while (lo < hi) {  // first segment whose end code is at least c
      const uint32_t mid = (lo + hi) / 2;
      if (bytes.u16(ends + 2 * mid) < c) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo < segs && bytes.u16(starts + 2 * lo) <= c) found = lo;
  } else {
    for (uint32_t i = 0; i < segs; ++i) {
      if (bytes.u16(ends + 2 * i) >= c && bytes.u16(starts + 2 * i) <= c) {
        found = i;
        break;
      }
    }
  }
  if (!found) return 0;
  const uint32_t i = *found;
  const uint16_t start = bytes.u16(starts + 2 * i);
  const uint16_t delta = bytes.u16(deltas + 2 * i);
  const uint64_t rangePos = rangeOffsets + 2 * i;
  const uint16_t rangeOffset = bytes.u16(rangePos);
  // idDelta is stored as a uint16 and added modulo 65536, which works as signed addition: c = 0x41
  // with delta 0xFFE3 gives (65 + 65507) % 65536 = 36.
  if (rangeOffset == 0) return (c + delta) % 65536;
  // idRangeOffset counts bytes from its own slot, so the glyph array entry is at rangePos +
  // rangeOffset + 2·(c − start).
  const uint16_t glyph = bytes.u16(rangePos + rangeOffset + 2 * (c - start));
  return glyph == 0 ? 0 : (glyph + delta) % 65536;
}

uint32_t TtfCmap::format12(const FontBytes& bytes, const Subtable& table, char32_t c) {
  const uint64_t o = table.offset;
  const uint32_t groups = bytes.u32(o + 12);
  auto start = [&](uint32_t i) { return bytes.u32(o + 16 + uint64_t(i) * 12); };
  auto end = [&](uint32_t i) { return bytes.u32(o + 16 + uint64_t(i) * 12 + 4); };
  auto glyph = [&](uint32_t i) { return bytes.u32(o + 16 + uint64_t(i) * 12 + 8); };
  if (table.sorted) {
    uint32_t lo = 0;
    uint32_t hi = groups;
    while (lo < hi) {  // first group whose end is at least c
      const uint32_t mid = lo + (hi - lo) / 2;
      if (end(mid) < c) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    // A group maps consecutive code points to consecutive glyphs: a group from 0x4E00 starting at
    // glyph 500 maps 0x4E05 to 505.
    return lo < groups && start(lo) <= c ? glyph(lo) + (c - start(lo)) : 0;
  }
  for (uint32_t i = 0; i < groups; ++i) {
    if (start(i) <= c && c <= end(i)) return glyph(i) + (c - start(i));
  }
  return 0;
}

}  // namespace orbel
