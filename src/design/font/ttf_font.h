#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "design/font/cff_font.h"
#include "design/font/font_bytes.h"
#include "design/font/font_name_info.h"
#include "design/font/glyph_budget.h"
#include "design/font/ttf_cmap.h"
#include "design/model/polyline.h"

namespace orbel {

// A TrueType or OpenType font held in memory (the first font of a collection): the character
// map and glyph outlines as closed polylines in font units (x right, y up). Outlines in a `CFF `
// table are handed to CffFont. Glyphs are parsed on request; nothing is cached here.
class TtfFont {
 public:
  // Composite glyphs nest at most this deep; deeper components (and components that refer
  // back to a glyph being expanded) are left out.
  static constexpr int kMaxCompositeDepth = 8;

  // Throws FontFormatError when the bytes are not a font this reader can use.
  explicit TtfFont(QByteArray bytes);
  TtfFont(const TtfFont&) = delete;
  TtfFont& operator=(const TtfFont&) = delete;

  int unitsPerEm() const { return unitsPerEm_; }
  uint32_t glyphCount() const { return glyphCount_; }
  bool hasCffOutlines() const { return cff_ != nullptr; }

  // The glyph of the first code point of the text (0 when not mapped or empty).
  uint32_t charToGlyph(const QString& text) const;
  uint32_t cmapLookup(char32_t codePoint) const { return cmap_.lookup(view_, codePoint); }

  // Closed polylines in font units; curves flattened to the tolerance in font units
  // (unitsPerEm / 2000 when absent or not a positive finite number). Never throws: an unknown,
  // empty or broken glyph gives an empty list.
  std::vector<Polyline> getGlyphPolylines(uint32_t glyphId,
                                          std::optional<double> tolerance = std::nullopt) const;

  // The family (typographic, else legacy) and style names from a `name` table's bytes, for a
  // Windows language id. Absent when there is no family name or the table is cut short.
  static std::optional<FontNameInfo> readNameInfoFromTable(QByteArrayView table, int languageId);

  // Where the directory puts a table (e.g. "glyf"), if anywhere.
  std::optional<uint64_t> tableOffset(const QByteArray& tag) const;
  // The offset of the font used within the file: 0, or that of a collection's first font.
  static uint64_t firstFontOffset(const FontBytes& bytes);

 private:
  void appendGlyph(uint32_t glyphId, double tolerance, int depth, std::vector<uint32_t>& chain,
                   GlyphBudget& budget, std::vector<Polyline>& out) const;
  void appendSimple(uint64_t pos, int contours, double tolerance, GlyphBudget& budget,
                    std::vector<Polyline>& out) const;
  void appendComposite(uint64_t pos, double tolerance, int depth, std::vector<uint32_t>& chain,
                       GlyphBudget& budget, std::vector<Polyline>& out) const;

  QByteArray bytes_;
  FontBytes view_;
  std::map<QByteArray, uint64_t> tables_;
  int unitsPerEm_ = 0;
  uint32_t glyphCount_ = 0;
  int indexToLocFormat_ = 0;
  uint64_t glyf_ = 0;
  std::vector<uint32_t> loca_;
  TtfCmap cmap_;
  std::unique_ptr<CffFont> cff_;
};

}  // namespace orbel
