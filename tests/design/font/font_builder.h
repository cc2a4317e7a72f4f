#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace orbel::test {

// Big-endian byte assembly for hand-made font files.
class Bytes {
 public:
  Bytes& u8(int v) { return data_.append(char(v & 0xFF)), *this; }
  Bytes& u16(int v) { return u8(v >> 8).u8(v); }
  Bytes& i16(int v) { return u16(v & 0xFFFF); }
  Bytes& u32(uint32_t v) { return u16(int(v >> 16)).u16(int(v & 0xFFFF)); }
  Bytes& raw(const QByteArray& b) { return data_.append(b), *this; }
  const QByteArray& data() const { return data_; }
  int size() const { return int(data_.size()); }

 private:
  QByteArray data_;
};

// A simple TrueType glyph: contours of (x, y, on-curve) points, coordinates as i16 deltas.
struct TtPoint {
  int x;
  int y;
  bool on = true;
};
QByteArray simpleGlyph(const std::vector<std::vector<TtPoint>>& contours);

// One component of a composite glyph: glyph id, x/y offsets, an optional uniform scale
// (F2Dot14 raw value) and whether the offsets are written as words.
struct Component {
  int glyph;
  int dx;
  int dy;
  int scaleF2Dot14 = 0;  // 0: no scale record
  bool words = true;
};
QByteArray compositeGlyph(const std::vector<Component>& components);

// A cmap subtable of format 4 with explicit segments, or of format 12 with groups.
struct Seg4 {
  int start;
  int end;
  int delta;
  std::vector<int> glyphs;  // when not empty, mapped through the glyph array (idRangeOffset != 0)
};
QByteArray cmapFormat4(const std::vector<Seg4>& segments);
struct Group12 {
  uint32_t start;
  uint32_t end;
  uint32_t glyph;
};
QByteArray cmapFormat12(const std::vector<Group12>& groups);
// The cmap table from (platform, encoding, subtable) records.
QByteArray cmapTable(const std::vector<std::tuple<int, int, QByteArray>>& records);

// A name table with (platform, encoding, language, name id, text) records, UTF-16BE strings.
QByteArray nameTable(const std::vector<std::tuple<int, int, int, int, QString>>& records);

using Tables = std::map<QByteArray, QByteArray>;
// A font file from its tables (tag → bytes), with a table directory in tag order; table offsets
// count from base (the font's position within a collection).
QByteArray sfnt(const Tables& tables, int base = 0);
// The tables of a TrueType font: head (units per em, long loca), maxp, loca, glyf, the given
// cmap and, when not empty, the name table.
Tables trueTypeTables(int unitsPerEm, const std::vector<QByteArray>& glyphs, const QByteArray& cmap,
                      const QByteArray& name = {});
inline QByteArray trueTypeFont(int unitsPerEm, const std::vector<QByteArray>& glyphs, const QByteArray& cmap,
                               const QByteArray& name = {}) {
  return sfnt(trueTypeTables(unitsPerEm, glyphs, cmap, name));
}
// A collection ("ttcf") of fonts given by their tables.
QByteArray collection(const std::vector<Tables>& fonts);

// Type 2 charstring assembly: numbers are written as operands, Op values as operators.
struct Op {
  int code;  // 0..31, or 1200 + x for the escape operator 12 x
};
struct CsItem {
  CsItem(int v) : value(double(v)) {}
  CsItem(double v) : value(v) {}
  CsItem(Op op) : value(op) {}
  std::variant<double, Op> value;
};
QByteArray charstring(std::initializer_list<CsItem> items);

// A bare CFF table (header, Name, Top DICT, String and Global Subr INDEXes, CharStrings, private
// DICTs with local subroutines), either name-keyed or CID-keyed with an FDArray and FDSelect.
struct CffDefinition {
  std::vector<QByteArray> charStrings;
  std::vector<QByteArray> globalSubrs;
  std::vector<QByteArray> localSubrs;  // name-keyed font
  bool cid = false;
  std::vector<std::vector<QByteArray>> fdLocalSubrs;  // CID-keyed: one list per Font DICT
  QByteArray fdSelect;                                // CID-keyed: the FDSelect table bytes
};
QByteArray cffTable(const CffDefinition& def);
QByteArray cffIndex(const std::vector<QByteArray>& objects);

}  // namespace orbel::test
