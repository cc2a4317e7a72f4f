#pragma once

#include <cstdint>
#include <span>

#include "design/font/font_bytes.h"

namespace orbel {

// A CFF INDEX located in the file: a count, an offset array and the objects' data.
class CffIndex {
 public:
  // Reads the INDEX header at pos; throws FontFormatError when it does not fit in the bytes.
  static CffIndex read(const FontBytes& bytes, uint64_t pos);

  uint32_t count() const { return count_; }
  // The first byte after the INDEX.
  uint64_t end() const { return end_; }
  // Object i (0-based) as a checked byte range of the file; throws when out of range or broken.
  std::span<const uint8_t> object(const FontBytes& bytes, uint32_t i) const;
  // The same as file positions [begin, end).
  std::pair<uint64_t, uint64_t> objectRange(const FontBytes& bytes, uint32_t i) const;

  // The subroutine number bias for an INDEX of this many entries.
  static int bias(uint32_t count) { return count < 1240 ? 107 : count <= 33899 ? 1131 : 32768; }

 private:
  uint32_t count_ = 0;
  int offSize_ = 0;
  uint64_t offsetArray_ = 0;
  uint64_t dataPos_ = 0;  // the byte before the first object: object i starts at dataPos + offset[i]
  uint64_t end_ = 0;
};

}  // namespace orbel
