/*
 * Locates a CFF table's leading INDEXes one after another, each starting where the previous ends,
 * and keeps the global subroutines. From the first Top DICT it reads the charstrings INDEX. For a
 * non-CID font it also reads one set of private Subrs; for a CID-keyed font it reads one set per
 * Font DICT plus the FDSelect glyph-to-FD map. DICT offsets count from table_. glyphPolylines
 * combines charStringRange and localSubrsFor to run a Type2Interpreter, and turns any
 * FontFormatError into an empty outline.
 */
#include "design/font/cff_font.h"

#include <cmath>

#include "design/font/cff_dict.h"
#include "design/font/type2_interpreter.h"

namespace orbel {

namespace {

// A DICT operand used as an offset or size: a finite non-negative number that fits 32 bits.
std::optional<uint64_t> asOffset(double v) {
  // Rejects NaN, infinities, negatives and anything above 2³²−1, so an operand like -1 or 1e20
  // gives no offset instead of a wrapped one.
  if (!std::isfinite(v) || v < 0 || v > 4294967295.0) return std::nullopt;
  return static_cast<uint64_t>(v);
}

// Takes the key's last operand as an offset; a missing key or a value out of range gives none.
std::optional<uint64_t> lastOffset(const CffDict& dict, int key) {
  const std::vector<double>& ops = dict.operands(key);
  if (ops.empty()) return std::nullopt;
  return asOffset(ops.back());
}

}  // namespace

CffFont::CffFont(QByteArray bytes, uint64_t tableOffset)
    : bytes_(std::move(bytes)), view_(QByteArrayView(bytes_)), table_(tableOffset) {
  // The header size is the byte at offset 2 of the table, and the first INDEX follows the header;
  // a table too short throws here.
  const uint64_t headerSize = view_.u8(table_ + 2);
  const CffIndex names = CffIndex::read(view_, table_ + headerSize);
  const CffIndex topDicts = CffIndex::read(view_, names.end());
  const CffIndex strings = CffIndex::read(view_, topDicts.end());
  globalSubrs_ = CffIndex::read(view_, strings.end());

  // Only the first Top DICT is used. Without one, an empty dict leaves charStrings_ unset, so
  // glyphCount is 0.
  const CffDict top = topDicts.count() > 0 ? CffDict::parse(topDicts.object(view_, 0)) : CffDict();
  if (const auto off = lastOffset(top, CffDict::kCharStrings))
    charStrings_ = CffIndex::read(view_, table_ + *off);
  // The presence of the ROS operator alone decides whether the font is CID-keyed.
  cidKeyed_ = top.has(CffDict::kRos);

  if (!cidKeyed_) {
    localSubrs_ = readPrivateSubrs(top);
    return;
  }
  if (const auto off = lastOffset(top, CffDict::kFdArray)) {
    const CffIndex fdArray = CffIndex::read(view_, table_ + *off);
    fdSubrs_.reserve(fdArray.count());
    for (uint32_t i = 0; i < fdArray.count(); ++i)
      fdSubrs_.push_back(readPrivateSubrs(CffDict::parse(fdArray.object(view_, i))));
  }
  if (const auto off = lastOffset(top, CffDict::kFdSelect)) {
    const uint64_t pos = table_ + *off;
    // This depends on charStrings_ having been read above, since the glyph count comes from that
    // INDEX.
    const uint32_t glyphs = glyphCount();
    const uint8_t format = view_.u8(pos);
    if (format == 0) {
      // Format 0 stores one FD byte per glyph, read as one checked block.
      const uint8_t* fds = view_.at(pos + 1, glyphs);
      fdSelect_.assign(fds, fds + glyphs);
    } else if (format == 3) {
      // Format 3 first sets every glyph to FD 0, so glyphs outside all ranges fall back to it.
      // Example: ranges (0→1), (10→2) with 20 glyphs give glyphs 0–9 FD 1 and 10–19 FD 2.
      fdSelect_.assign(glyphs, 0);
      const uint16_t ranges = view_.u16(pos + 1);
      uint32_t previous = 0;
      for (uint32_t r = 0; r < ranges; ++r) {
        const uint64_t rec = pos + 3 + uint64_t(r) * 3;
        const uint32_t first = view_.u16(rec);
        // Ranges come in ascending order; one that goes back is a broken table, and following
        // it could refill the array over and over.
        if (first < previous) break;
        previous = first;
        const uint8_t fd = view_.u8(rec + 2);
        // Each range runs to the next range's first glyph; the last to the glyph count.
        const uint32_t next = r + 1 < ranges ? view_.u16(rec + 3) : glyphs;
        // The g < glyphs bound keeps writes inside fdSelect_ when a range names glyphs past the
        // count.
        for (uint32_t g = first; g < next && g < glyphs; ++g) fdSelect_[g] = fd;
      }
    }
  }
}

std::optional<CffIndex> CffFont::readPrivateSubrs(const CffDict& dict) const {
  // Private is (size, offset); its Subrs offset counts from the private DICT's start.
  const std::vector<double>& priv = dict.operands(CffDict::kPrivate);
  // With fewer than two operands there is no private DICT and so no local subroutines.
  if (priv.size() < 2) return std::nullopt;
  const auto size = asOffset(priv[0]);
  const auto off = asOffset(priv[1]);
  if (!size || !off) return std::nullopt;
  const uint64_t start = table_ + *off;
  // The private DICT is read as a checked block of `size` bytes; one running past the data throws
  // out of the constructor.
  const CffDict privDict = CffDict::parse({view_.at(start, *size), static_cast<size_t>(*size)});
  const auto subrs = lastOffset(privDict, CffDict::kSubrs);
  if (!subrs) return std::nullopt;
  return CffIndex::read(view_, start + *subrs);
}

const CffIndex* CffFont::localSubrsFor(uint32_t glyphId) const {
  if (!cidKeyed_) return localSubrs_ ? &*localSubrs_ : nullptr;
  // A glyph beyond fdSelect_, which includes every glyph when FDSelect is absent or of another
  // format, uses FD 0.
  const size_t fd = glyphId < fdSelect_.size() ? fdSelect_[glyphId] : 0;
  // An FD number with no Font DICT, or a Font DICT without Subrs, gives no local subroutines.
  if (fd >= fdSubrs_.size() || !fdSubrs_[fd]) return nullptr;
  return &*fdSubrs_[fd];
}

std::optional<std::pair<uint64_t, uint64_t>> CffFont::charStringRange(uint32_t glyphId) const {
  if (!charStrings_ || glyphId >= charStrings_->count()) return std::nullopt;
  return charStrings_->objectRange(view_, glyphId);
}

std::vector<Polyline> CffFont::glyphPolylines(uint32_t glyphId, double tolerance) const {
  try {
    const auto range = charStringRange(glyphId);
    // An unknown id or an empty charstring returns nothing before the interpreter runs.
    if (!range || range->first == range->second) return {};
    return Type2Interpreter(*this, localSubrsFor(glyphId), tolerance).run(*range);
  } catch (const FontFormatError&) {
    return {};
  }
}

}  // namespace orbel
