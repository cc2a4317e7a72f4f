// The name-table reader of TtfFont: family and style names for the font list, read from the
// table's bytes alone so that listing never loads whole font files.
#include <string>
#include <utility>
#include <vector>

#include "design/font/ttf_font.h"

namespace orbel {

namespace {

// The first string stored per key, in the order first seen.
class NameMap {
 public:
  // Keeps only the first string per key, so a later record with the same key is ignored and the
  // table's earliest record for a language wins; a linear scan, as the lists stay small.
  void add(int key, QString text) {
    for (const auto& [k, v] : entries_) {
      if (k == key) return;
    }
    entries_.emplace_back(key, std::move(text));
  }
  const QString* forKey(int key) const {
    for (const auto& [k, v] : entries_) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  // The earliest string added under any key, used as the fallback when the requested language has
  // none.
  const QString* first() const { return entries_.empty() ? nullptr : &entries_.front().second; }

 private:
  std::vector<std::pair<int, QString>> entries_;
};

// Tries the primary map in the requested language, then the primary map's first string, then the
// same two in the secondary map; so a typographic name in any language beats a legacy name in the
// requested one. Empty when all four are absent.
QString pick(const NameMap& primary, const NameMap& secondary, int language) {
  for (const QString* s :
       {primary.forKey(language), primary.first(), secondary.forKey(language), secondary.first()}) {
    if (s) return *s;
  }
  return {};
}

}  // namespace

std::optional<FontNameInfo> TtfFont::readNameInfoFromTable(QByteArrayView table, int languageId) {
  const FontBytes b(table);
  try {
    // Count sits at offset 2 and the string storage offset at 4; the 12-byte records start at 6. A
    // read past the table throws FontFormatError, which the catch below turns into no result.
    const uint16_t count = b.u16(2);
    const uint64_t storage = b.u16(4);
    NameMap typoFamily, family, typoStyle, style;
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t rec = 6 + uint64_t(i) * 12;
      const uint16_t platform = b.u16(rec);
      const uint16_t encoding = b.u16(rec + 2);
      const uint16_t language = b.u16(rec + 4);
      const uint16_t nameId = b.u16(rec + 6);
      const uint16_t length = b.u16(rec + 8);
      const uint16_t offset = b.u16(rec + 10);
      // Only Windows Unicode records (encodings 1 and 10) and platform 0 records are read; all of
      // them hold big-endian UTF-16.
      const bool windowsUnicode = platform == 3 && (encoding == 1 || encoding == 10);
      if (!windowsUnicode && platform != 0) continue;
      NameMap* target = nameId == 16   ? &typoFamily
                        : nameId == 1  ? &family
                        : nameId == 17 ? &typoStyle
                        : nameId == 2  ? &style
                                       : nullptr;
      if (!target) continue;
      // The whole span is fetched up front; an odd length drops its last byte, since units holds
      // length / 2.
      const uint8_t* p = b.at(storage + offset, length);
      std::u16string units(length / 2, u'\0');
      for (size_t k = 0; k < units.size(); ++k) units[k] = char16_t((p[2 * k] << 8) | p[2 * k + 1]);
      // Platform 0 records go under key 0, so they match only a languageId of 0 or serve through
      // first().
      target->add(platform == 3 ? language : 0, QString::fromStdU16String(units));
    }
    QString familyName = pick(typoFamily, family, languageId);
    if (familyName.isEmpty()) return std::nullopt;
    return FontNameInfo{std::move(familyName), pick(typoStyle, style, languageId)};
  } catch (const FontFormatError&) {
    return std::nullopt;
  }
}

}  // namespace orbel
