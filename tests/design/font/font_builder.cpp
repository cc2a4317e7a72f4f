/*
 * Writes font binaries byte by byte for the font tests: TrueType glyphs, cmap and name tables,
 * sfnt files and collections, Type 2 charstrings and whole CFF tables. Each function computes its
 * own lengths and offsets with the Bytes writer, so the parsers see consistent structures.
 * trueTypeTables feeds sfnt, and collection calls sfnt with each font's start so that table
 * offsets count from the start of the file. cffTable measures its pieces first and fills in
 * offsets once their sizes are known.
 */
#include "design/font/font_builder.h"

#include <cmath>

namespace orbel::test {

// No repeat or short-vector flags are set, so every coordinate is written as a 16-bit delta after
// the zero instruction length.
QByteArray simpleGlyph(const std::vector<std::vector<TtPoint>>& contours) {
  Bytes b;
  b.i16(int(contours.size())).i16(0).i16(0).i16(0).i16(0);
  // End indices are cumulative and zero-based: contours of 3 and 2 points give 2 and 4.
  int end = -1;
  for (const auto& c : contours) b.u16(end += int(c.size()));
  b.u16(0);  // no instructions
  for (const auto& c : contours) {
    for (const TtPoint& p : c) b.u8(p.on ? 0x01 : 0x00);
  }
  // Deltas run on across contours, each taken from the previous point in the glyph, starting from
  // 0.
  int last = 0;
  for (const auto& c : contours) {
    for (const TtPoint& p : c) b.i16(p.x - last), last = p.x;
  }
  last = 0;
  for (const auto& c : contours) {
    for (const TtPoint& p : c) b.i16(p.y - last), last = p.y;
  }
  return b.data();
}

QByteArray compositeGlyph(const std::vector<Component>& components) {
  Bytes b;
  // A contour count of -1 marks a composite glyph; the four zeros fill the bounding box.
  b.i16(-1).i16(0).i16(0).i16(0).i16(0);
  for (size_t i = 0; i < components.size(); ++i) {
    const Component& c = components[i];
    int flags = 0x0002;  // ARGS_ARE_XY_VALUES
    if (c.words) flags |= 0x0001;
    if (c.scaleF2Dot14) flags |= 0x0008;
    // This flag is set on every component except the last, so a reader knows that another one
    // follows.
    if (i + 1 < components.size()) flags |= 0x0020;
    b.u16(flags).u16(c.glyph);
    if (c.words) {
      b.i16(c.dx).i16(c.dy);
    } else {
      b.u8(c.dx).u8(c.dy);
    }
    // A scale of 0 is written as no scale at all.
    if (c.scaleF2Dot14) b.i16(c.scaleF2Dot14);
  }
  return b.data();
}

QByteArray cmapFormat4(const std::vector<Seg4>& input) {
  std::vector<Seg4> segs = input;
  segs.push_back({0xFFFF, 0xFFFF, 1, {}});
  const int n = int(segs.size());
  Bytes ends, starts, deltas, ranges, glyphArray;
  int arrayIndex = 0;
  for (int i = 0; i < n; ++i) {
    ends.u16(segs[i].end);
    starts.u16(segs[i].start);
    deltas.i16(segs[i].delta);
    if (segs[i].glyphs.empty()) {
      ranges.u16(0);
    } else {
      // A range offset counts bytes from its own entry: 2 * (n - i) reaches the end of the range
      // array, and 2 * arrayIndex skips the glyphs of earlier segments. With n = 3, the first
      // segment gets 6.
      ranges.u16(2 * (n - i) + 2 * arrayIndex);
      for (int g : segs[i].glyphs) glyphArray.u16(g);
      arrayIndex += int(segs[i].glyphs.size());
    }
  }
  Bytes body;
  // The segment count is stored doubled, the three search fields stay 0, and a zero pad word sits
  // between the ends and the starts.
  body.u16(2 * n).u16(0).u16(0).u16(0).raw(ends.data()).u16(0).raw(starts.data()).raw(deltas.data());
  body.raw(ranges.data()).raw(glyphArray.data());
  Bytes t;
  // The length adds the 6 bytes of format, length and language to the body.
  t.u16(4).u16(6 + body.size()).u16(0).raw(body.data());
  return t.data();
}

QByteArray cmapFormat12(const std::vector<Group12>& groups) {
  Bytes t;
  // The length is a 16-byte header plus 12 bytes for each group.
  t.u16(12).u16(0).u32(16 + 12 * uint32_t(groups.size())).u32(0).u32(uint32_t(groups.size()));
  for (const Group12& g : groups) t.u32(g.start).u32(g.end).u32(g.glyph);
  return t.data();
}

QByteArray cmapTable(const std::vector<std::tuple<int, int, QByteArray>>& records) {
  Bytes head, subtables;
  head.u16(0).u16(int(records.size()));
  // Subtable offsets count from the table start, past the 4-byte header and an 8-byte record for
  // each subtable.
  const int base = 4 + 8 * int(records.size());
  for (const auto& [platform, encoding, sub] : records) {
    head.u16(platform).u16(encoding).u32(uint32_t(base + subtables.size()));
    subtables.raw(sub);
  }
  return head.raw(subtables.data()).data();
}

QByteArray nameTable(const std::vector<std::tuple<int, int, int, int, QString>>& records) {
  Bytes head, storage;
  // Strings begin after the 6-byte header and a 12-byte record each; a record stores its string's
  // byte length and its offset in the storage, at two bytes per code unit.
  head.u16(0).u16(int(records.size())).u16(6 + 12 * int(records.size()));
  for (const auto& [platform, encoding, language, id, text] : records) {
    const int offset = storage.size();
    for (QChar ch : text) storage.u16(ch.unicode());
    head.u16(platform).u16(encoding).u16(language).u16(id).u16(storage.size() - offset).u16(offset);
  }
  return head.raw(storage.data()).data();
}

QByteArray sfnt(const Tables& tables, int base) {
  Bytes dir, body;
  const int n = int(tables.size());
  dir.u32(tables.count("CFF ") ? 0x4F54544F : 0x00010000).u16(n).u16(0).u16(0).u16(0);
  // Offsets are absolute from base, so collections can reuse this; checksums stay 0, and each
  // record keeps the unpadded length while the body is padded to four bytes.
  const int bodyStart = base + 12 + 16 * n;
  for (const auto& [tag, data] : tables) {
    dir.raw(tag).u32(0).u32(uint32_t(bodyStart + body.size())).u32(uint32_t(data.size()));
    body.raw(data);
    while (body.size() % 4) body.u8(0);
  }
  return dir.raw(body.data()).data();
}

Tables trueTypeTables(int unitsPerEm, const std::vector<QByteArray>& glyphs, const QByteArray& cmap,
                      const QByteArray& name) {
  Bytes head;
  head.u32(0x00010000).u32(0).u32(0).u32(0x5F0F3CF5).u16(0).u16(unitsPerEm);
  for (int i = 0; i < 16; ++i) head.u8(0);  // created, modified
  head.i16(0).i16(0).i16(0).i16(0).u16(0).u16(8).i16(2).i16(1).i16(0);
  Bytes maxp;
  maxp.u32(0x00005000).u16(int(glyphs.size()));
  Bytes loca, glyf;
  for (const QByteArray& g : glyphs) {
    // loca holds 32-bit offsets into glyf, one per glyph plus a final end entry; each glyph is
    // padded to an even length.
    loca.u32(uint32_t(glyf.size()));
    glyf.raw(g);
    while (glyf.size() % 2) glyf.u8(0);
  }
  loca.u32(uint32_t(glyf.size()));
  Tables tables = {{"head", head.data()},
                   {"maxp", maxp.data()},
                   {"loca", loca.data()},
                   {"glyf", glyf.data()},
                   {"cmap", cmap}};
  if (!name.isEmpty()) tables["name"] = name;
  return tables;
}

QByteArray collection(const std::vector<Tables>& fonts) {
  Bytes header;
  header.raw("ttcf").u32(0x00010000).u32(uint32_t(fonts.size()));
  // The header is 12 bytes plus a 4-byte offset for each font.
  int pos = 12 + 4 * int(fonts.size());
  std::vector<QByteArray> files;
  for (const Tables& t : fonts) {
    header.u32(uint32_t(pos));
    files.push_back(sfnt(t, pos));
    pos += int(files.back().size());
  }
  for (const QByteArray& f : files) header.raw(f);
  return header.data();
}

QByteArray charstring(std::initializer_list<CsItem> list) {
  Bytes b;
  for (const CsItem& entry : list) {
    const auto& item = entry.value;
    if (const Op* op = std::get_if<Op>(&item)) {
      // Codes from 1200 up are escaped two-byte operators: flex, 1235, is written as 12 then 35.
      if (op->code >= 1200) {
        b.u8(12).u8(op->code - 1200);
      } else {
        b.u8(op->code);
      }
      continue;
    }
    const double v = std::get<double>(item);
    // Integers from -107 to 107 take one byte biased by 139, and other 16-bit integers take 28 and
    // two bytes. Anything else is 255 and a 16.16 value, so 1.5 is written as 98304.
    if (v == std::floor(v) && v >= -107 && v <= 107) {
      b.u8(int(v) + 139);
    } else if (v == std::floor(v) && v >= -32768 && v <= 32767) {
      b.u8(28).i16(int(v));
    } else {
      b.u8(255).u32(uint32_t(int32_t(std::lround(v * 65536))));
    }
  }
  return b.data();
}

QByteArray cffIndex(const std::vector<QByteArray>& objects) {
  Bytes b;
  b.u16(int(objects.size()));
  // An empty INDEX is only its zero count, with no offset size and no offsets.
  if (objects.empty()) return b.data();
  b.u8(4);
  // There are count + 1 offsets of 4 bytes each, starting at 1; the last one marks the end of the
  // data.
  uint32_t offset = 1;
  for (const QByteArray& o : objects) {
    b.u32(offset);
    offset += uint32_t(o.size());
  }
  b.u32(offset);
  for (const QByteArray& o : objects) b.raw(o);
  return b.data();
}

namespace {

QByteArray dictInt(int v) {
  // The integer is fixed-width, so a dict's size does not depend on the values in it.
  return Bytes().u8(29).u32(uint32_t(v)).data();
}

// A private DICT whose Subrs (when any) follow it directly.
QByteArray privateWithSubrs(const std::vector<QByteArray>& subrs) {
  if (subrs.empty()) return {};
  // The dict is 6 bytes (a 5-byte integer and a 1-byte operator), so its Subrs offset of 6,
  // counted from its start, points just past it.
  QByteArray dict = dictInt(6) + QByteArray(1, char(19));
  return dict + cffIndex(subrs);
}

}  // namespace

QByteArray cffTable(const CffDefinition& def) {
  const QByteArray header = Bytes().u8(1).u8(0).u8(4).u8(4).data();
  const QByteArray names = cffIndex({"T"});
  const QByteArray strings = cffIndex({});
  const QByteArray gsubrs = cffIndex(def.globalSubrs);
  const QByteArray charStrings = cffIndex(def.charStrings);

  auto topDict = [&](int charStringsAt, int privateSize, int privateAt, int fdArrayAt, int fdSelectAt) {
    QByteArray d;
    if (def.cid) d += dictInt(0) + dictInt(0) + dictInt(0) + QByteArray("\x0c\x1e", 2);
    d += dictInt(charStringsAt) + QByteArray(1, char(17));
    if (def.cid) {
      d += dictInt(fdArrayAt) + QByteArray("\x0c\x24", 2);
      d += dictInt(fdSelectAt) + QByteArray("\x0c\x25", 2);
    } else {
      d += dictInt(privateSize) + dictInt(privateAt) + QByteArray(1, char(18));
    }
    return d;
  };
  // The Top DICT is first built with zero offsets; since its integers are fixed-width, the real
  // one has the same size, and charStringsAt can be computed before the offsets are known.
  const int topSize = int(cffIndex({topDict(0, 0, 0, 0, 0)}).size());
  const int charStringsAt = int(header.size() + names.size()) + topSize + int(strings.size() + gsubrs.size());
  int pos = charStringsAt + int(charStrings.size());

  QByteArray tail;
  int privateSize = 0, privateAt = 0, fdArrayAt = 0, fdSelectAt = 0;
  if (!def.cid) {
    const QByteArray priv = privateWithSubrs(def.localSubrs);
    // A size of 6 matches the dict from privateWithSubrs; with no local Subrs the private data is
    // empty and its size is 0.
    privateSize = def.localSubrs.empty() ? 0 : 6;
    privateAt = pos;
    tail = priv;
  } else {
    // Private DICTs first, then the FDArray pointing at them, then FDSelect.
    std::vector<QByteArray> fontDicts;
    for (const auto& subrs : def.fdLocalSubrs) {
      const QByteArray priv = privateWithSubrs(subrs);
      // Each font dict holds its private dict's size and absolute offset, which is where that
      // private dict lands in tail.
      fontDicts.push_back(dictInt(subrs.empty() ? 0 : 6) + dictInt(pos + int(tail.size())) +
                          QByteArray(1, char(18)));
      tail += priv;
    }
    fdArrayAt = pos + int(tail.size());
    tail += cffIndex(fontDicts);
    fdSelectAt = pos + int(tail.size());
    tail += def.fdSelect;
  }
  const QByteArray top = cffIndex({topDict(charStringsAt, privateSize, privateAt, fdArrayAt, fdSelectAt)});
  return header + names + top + strings + gsubrs + charStrings + tail;
}

}  // namespace orbel::test
