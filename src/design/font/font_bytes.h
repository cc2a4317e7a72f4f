#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

#include "design/font/font_format_error.h"

namespace orbel {

// Big-endian reads from a font file held in memory. Every read is checked against the end of
// the bytes and throws FontFormatError past it, so a hostile offset can never read outside.
class FontBytes {
 public:
  FontBytes() = default;
  explicit FontBytes(QByteArrayView bytes)
      : data_(reinterpret_cast<const uint8_t*>(bytes.data())), size_(static_cast<uint64_t>(bytes.size())) {}

  uint64_t size() const { return size_; }
  bool contains(uint64_t pos, uint64_t length) const { return pos <= size_ && length <= size_ - pos; }
  void require(uint64_t pos, uint64_t length) const {
    if (!contains(pos, length)) throw FontFormatError("font data ends early");
  }
  // A checked pointer to `length` bytes at pos.
  const uint8_t* at(uint64_t pos, uint64_t length) const {
    require(pos, length);
    return data_ + pos;
  }

  uint8_t u8(uint64_t pos) const { return *at(pos, 1); }
  int8_t i8(uint64_t pos) const { return static_cast<int8_t>(u8(pos)); }
  uint16_t u16(uint64_t pos) const {
    const uint8_t* p = at(pos, 2);
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
  }
  int16_t i16(uint64_t pos) const { return static_cast<int16_t>(u16(pos)); }
  uint32_t u32(uint64_t pos) const {
    const uint8_t* p = at(pos, 4);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  }
  int32_t i32(uint64_t pos) const { return static_cast<int32_t>(u32(pos)); }
  // An unsigned big-endian number of 1 to 4 bytes.
  uint32_t uN(uint64_t pos, int width) const {
    const uint8_t* p = at(pos, static_cast<uint64_t>(width));
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
  }
  // Four bytes as a tag, e.g. "glyf".
  QByteArray tag(uint64_t pos) const { return QByteArray(reinterpret_cast<const char*>(at(pos, 4)), 4); }

 private:
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
};

}  // namespace orbel
