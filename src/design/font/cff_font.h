#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

#include "design/font/cff_index.h"
#include "design/font/font_bytes.h"
#include "design/model/polyline.h"

namespace orbel {

class CffDict;

// The outlines of an OpenType/CFF font: the `CFF ` table read far enough to run a glyph's Type 2
// charstring (global and local subroutines, CID-keyed fonts with their FDSelect). Glyph ids are
// charstring indices; the charset is not needed for that.
class CffFont {
 public:
  // Throws FontFormatError when the table's header or INDEXes do not fit in the bytes.
  CffFont(QByteArray bytes, uint64_t tableOffset);
  CffFont(const CffFont&) = delete;
  CffFont& operator=(const CffFont&) = delete;

  // The number of charstrings (0 when the font has none).
  uint32_t glyphCount() const { return charStrings_ ? charStrings_->count() : 0; }
  bool isCidKeyed() const { return cidKeyed_; }

  // Closed polylines in font units, cubics flattened to the tolerance (font units; 0.5 when not
  // a positive finite number). An unknown id, an empty charstring or a broken one gives none.
  std::vector<Polyline> glyphPolylines(uint32_t glyphId, double tolerance) const;

  const FontBytes& bytes() const { return view_; }
  const CffIndex& globalSubrs() const { return globalSubrs_; }
  // The local subroutines that apply to a glyph, or none.
  const CffIndex* localSubrsFor(uint32_t glyphId) const;
  std::optional<std::pair<uint64_t, uint64_t>> charStringRange(uint32_t glyphId) const;

 private:
  std::optional<CffIndex> readPrivateSubrs(const CffDict& dict) const;

  QByteArray bytes_;
  FontBytes view_;
  uint64_t table_ = 0;
  CffIndex globalSubrs_;
  std::optional<CffIndex> charStrings_;
  bool cidKeyed_ = false;
  std::optional<CffIndex> localSubrs_;            // non-CID fonts
  std::vector<std::optional<CffIndex>> fdSubrs_;  // CID-keyed: per Font DICT
  std::vector<uint8_t> fdSelect_;                 // CID-keyed: Font DICT per glyph (empty: all 0)
};

}  // namespace orbel
