/*
 * Parses a TrueType or OpenType font held in memory: the table directory of the first font, the
 * units per em and the character map, then either a CFF reader or the loca offsets for glyf
 * outlines. Outlines are built on request by walking simple and composite glyph records
 * recursively. A per-glyph budget and the chain of ancestor ids guard against huge or cyclic
 * glyphs, and tessellateTtfContour flattens the contours.
 */
#include "design/font/ttf_font.h"

#include <algorithm>
#include <cmath>

#include "design/font/ttf_contour.h"

namespace orbel {

namespace {

constexpr uint16_t kArgsAreWords = 0x0001;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;

// 2.14 fixed point, where 16384 is 1.0: 0x2000 gives 0.5 and −16384 gives −1.0.
double f2dot14(int16_t v) {
  return v / 16384.0;
}

}  // namespace

uint64_t TtfFont::firstFontOffset(const FontBytes& bytes) {
  // A collection header holds the font count at byte 8 and the first font's offset at byte 12;
  // only that first font is used.
  if (bytes.size() >= 4 && bytes.tag(0) == "ttcf") {
    if (bytes.u32(8) == 0) throw FontFormatError("font collection without fonts");
    return bytes.u32(12);
  }
  return 0;
}

TtfFont::TtfFont(QByteArray bytes) : bytes_(std::move(bytes)), view_(QByteArrayView(bytes_)) {
  const uint64_t font = firstFontOffset(view_);
  const uint16_t numTables = view_.u16(font + 4);
  for (uint32_t i = 0; i < numTables; ++i) {
    // Table records are 16 bytes (tag, checksum, offset, length) after a 12-byte header, and the
    // offsets count from the start of the file. With a duplicate tag, emplace keeps the first
    // record.
    const uint64_t rec = font + 12 + uint64_t(i) * 16;
    tables_.emplace(view_.tag(rec), view_.u32(rec + 8));
  }
  const auto head = tableOffset("head");
  if (!head) throw FontFormatError("font without a head table");
  unitsPerEm_ = view_.u16(*head + 18);
  // Zero units per em would turn every later scale into infinity.
  if (unitsPerEm_ == 0) throw FontFormatError("font with zero units per em");

  if (const auto cmap = tableOffset("cmap")) cmap_ = TtfCmap(view_, *cmap);

  // When a CFF table is present, it supplies the outlines and the glyf and loca fields below are
  // left unset.
  if (const auto cff = tableOffset("CFF ")) {
    cff_ = std::make_unique<CffFont>(bytes_, *cff);
    glyphCount_ = cff_->glyphCount();
    return;
  }
  indexToLocFormat_ = view_.i16(*head + 50);
  const auto maxp = tableOffset("maxp");
  const auto loca = tableOffset("loca");
  const auto glyf = tableOffset("glyf");
  if (!maxp || !loca || !glyf) throw FontFormatError("font without outlines");
  glyphCount_ = view_.u16(*maxp + 4);
  glyf_ = *glyf;
  loca_.resize(size_t(glyphCount_) + 1);
  if (indexToLocFormat_ == 0) {
    view_.require(*loca, 2 * uint64_t(loca_.size()));
    // The short format stores offsets halved. loca_ has glyphCount_ + 1 entries, so glyph i spans
    // loca_[i] to loca_[i+1].
    for (size_t i = 0; i < loca_.size(); ++i) loca_[i] = uint32_t(view_.u16(*loca + 2 * i)) * 2;
  } else {
    view_.require(*loca, 4 * uint64_t(loca_.size()));
    for (size_t i = 0; i < loca_.size(); ++i) loca_[i] = view_.u32(*loca + 4 * i);
  }
}

std::optional<uint64_t> TtfFont::tableOffset(const QByteArray& tag) const {
  const auto it = tables_.find(tag);
  if (it == tables_.end()) return std::nullopt;
  return it->second;
}

uint32_t TtfFont::charToGlyph(const QString& text) const {
  if (text.isEmpty()) return 0;
  char32_t c = text.at(0).unicode();
  if (text.at(0).isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate()) {
    c = QChar::surrogateToUcs4(text.at(0), text.at(1));
  }
  return cmapLookup(c);
}

std::vector<Polyline> TtfFont::getGlyphPolylines(uint32_t glyphId, std::optional<double> tolerance) const {
  // Without a usable tolerance it uses 1/2000 em, which is 0.5 units on a 1000-unit font.
  const double t =
      tolerance && std::isfinite(*tolerance) && *tolerance > 0 ? *tolerance : unitsPerEm_ / 2000.0;
  if (cff_) return cff_->glyphPolylines(glyphId, t);
  try {
    // One budget per glyph is shared by all of its components; running out of budget or a bad read
    // gives an empty outline.
    GlyphBudget budget;
    std::vector<uint32_t> chain;
    std::vector<Polyline> out;
    appendGlyph(glyphId, t, 0, chain, budget, out);
    return out;
  } catch (const FontFormatError&) {
    return {};
  }
}

void TtfFont::appendGlyph(uint32_t glyphId, double tolerance, int depth, std::vector<uint32_t>& chain,
                          GlyphBudget& budget, std::vector<Polyline>& out) const {
  // Glyph 0, ids outside maxp's count and glyphs with an empty loca range draw nothing.
  if (glyphId == 0 || glyphId >= glyphCount_) return;
  const uint32_t start = loca_[glyphId];
  if (start == loca_[glyphId + 1]) return;
  const uint64_t pos = glyf_ + start;
  const int16_t contours = view_.i16(pos);
  if (contours >= 0) {
    appendSimple(pos, contours, tolerance, budget, out);
    return;
  }
  chain.push_back(glyphId);
  appendComposite(pos, tolerance, depth, chain, budget, out);
  chain.pop_back();
}

void TtfFont::appendSimple(uint64_t pos, int contours, double tolerance, GlyphBudget& budget,
                           std::vector<Polyline>& out) const {
  if (contours == 0) return;
  const uint64_t endsPos = pos + 10;
  // The contour end indices follow the 10-byte header (contour count and bounding box), and the
  // point count is the last end index plus one.
  const uint32_t pointCount = uint32_t(view_.u16(endsPos + 2 * uint64_t(contours - 1))) + 1;
  budget.spend(pointCount);
  const uint16_t instructionLength = view_.u16(endsPos + 2 * uint64_t(contours));
  uint64_t p = endsPos + 2 * uint64_t(contours) + 2 + instructionLength;

  std::vector<uint8_t> flags(pointCount);
  for (uint32_t i = 0; i < pointCount;) {
    const uint8_t f = view_.u8(p++);
    flags[i++] = f;
    // Bit 0x08 means the next byte counts extra points that repeat this flag.
    if (f & 0x08) {
      for (uint32_t repeat = view_.u8(p++); repeat > 0 && i < pointCount; --repeat) flags[i++] = f;
    }
  }
  std::vector<Point> points(pointCount);
  auto readAxis = [&](uint8_t shortBit, uint8_t sameBit, double Point::*axis) {
    int32_t acc = 0;
    for (uint32_t i = 0; i < pointCount; ++i) {
      const uint8_t f = flags[i];
      // A short delta is one unsigned byte, with its sign given by the "same" bit. Otherwise a set
      // "same" bit means a delta of 0, and a clear one means a signed 16-bit delta follows. The
      // deltas add up to absolute coordinates.
      if (f & shortBit) {
        const int32_t d = view_.u8(p++);
        acc += (f & sameBit) ? d : -d;
      } else if (!(f & sameBit)) {
        acc += view_.i16(p);
        p += 2;
      }
      points[i].*axis = acc;
    }
  };
  readAxis(0x02, 0x10, &Point::x);
  readAxis(0x04, 0x20, &Point::y);

  // A plain bool array is used because std::vector<bool> has no contiguous storage to span over.
  std::unique_ptr<bool[]> onCurve(new bool[pointCount]);
  for (uint32_t i = 0; i < pointCount; ++i) onCurve[i] = flags[i] & 0x01;
  uint32_t first = 0;
  for (int c = 0; c < contours; ++c) {
    const uint32_t last = view_.u16(endsPos + 2 * uint64_t(c));
    if (last < first || last >= pointCount) {  // end indices that go backwards: no contour
      first = std::max(first, last + 1);
      continue;
    }
    const size_t n = last - first + 1;
    std::vector<Point> contour =
        tessellateTtfContour(std::span<const Point>(points.data() + first, n),
                             std::span<const bool>(onCurve.get() + first, n), tolerance, budget);
    if (contour.size() >= 2) out.push_back(Polyline{std::move(contour), true});
    first = last + 1;
  }
}

void TtfFont::appendComposite(uint64_t pos, double tolerance, int depth, std::vector<uint32_t>& chain,
                              GlyphBudget& budget, std::vector<Polyline>& out) const {
  uint64_t p = pos + 10;
  uint16_t flags = 0;
  do {
    budget.spend(1);
    flags = view_.u16(p);
    const uint16_t glyph = view_.u16(p + 2);
    p += 4;
    double dx = 0;
    double dy = 0;
    if (flags & kArgsAreWords) {
      dx = view_.i16(p);
      dy = view_.i16(p + 2);
      p += 4;
    } else {
      dx = view_.i8(p);
      dy = view_.i8(p + 1);
      p += 2;
    }
    double xx = 1, yx = 0, xy = 0, yy = 1;  // x' = xx·x + xy·y + dx, y' = yx·x + yy·y + dy
    if (flags & kHaveScale) {
      xx = yy = f2dot14(view_.i16(p));
      p += 2;
    } else if (flags & kHaveXYScale) {
      xx = f2dot14(view_.i16(p));
      yy = f2dot14(view_.i16(p + 2));
      p += 4;
    } else if (flags & kHaveTwoByTwo) {
      xx = f2dot14(view_.i16(p));
      yx = f2dot14(view_.i16(p + 2));  // scale01
      xy = f2dot14(view_.i16(p + 4));  // scale10
      yy = f2dot14(view_.i16(p + 6));
      p += 8;
    }
    const bool cycle = std::find(chain.begin(), chain.end(), glyph) != chain.end();
    // continue still reaches the while test, and p has already moved past this component, so
    // skipping a cyclic or too-deep component leaves the next one readable.
    if (depth + 1 > kMaxCompositeDepth || cycle) continue;
    std::vector<Polyline> parts;
    appendGlyph(glyph, tolerance, depth + 1, chain, budget, parts);
    for (Polyline& part : parts) {
      for (Point& q : part.points) q = {xx * q.x + xy * q.y + dx, yx * q.x + yy * q.y + dy};
      out.push_back(std::move(part));
    }
  } while (flags & kMoreComponents);
}

}  // namespace orbel
