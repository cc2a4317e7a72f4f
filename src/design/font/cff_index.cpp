/*
 * Reads a CFF INDEX header, checks that its offset array and data fit the bytes, and records where
 * it ends so the next structure can start there. Object i is resolved from offsets i and i+1,
 * which are 1-based from dataPos_.
 */
#include "design/font/cff_index.h"

namespace orbel {

CffIndex CffIndex::read(const FontBytes& bytes, uint64_t pos) {
  CffIndex index;
  index.count_ = bytes.u16(pos);
  if (index.count_ == 0) {
    // An empty INDEX is only its 2-byte count, with no offset size or arrays.
    index.end_ = pos + 2;
    return index;
  }
  index.offSize_ = bytes.u8(pos + 2);
  if (index.offSize_ < 1 || index.offSize_ > 4) throw FontFormatError("bad CFF INDEX offset size");
  index.offsetArray_ = pos + 3;
  const uint64_t arrayBytes = (uint64_t(index.count_) + 1) * uint64_t(index.offSize_);
  bytes.require(index.offsetArray_, arrayBytes);
  // Example: count 2 and offSize 1 at pos 0 put the array at 3..5 and dataPos_ at 5. Offsets 1,4,9
  // give objects [6,9) and [9,14), and end 14.
  index.dataPos_ = index.offsetArray_ + arrayBytes - 1;
  const uint32_t last =
      bytes.uN(index.offsetArray_ + uint64_t(index.count_) * index.offSize_, index.offSize_);
  index.end_ = index.dataPos_ + last;
  bytes.require(index.dataPos_, last);
  return index;
}

std::pair<uint64_t, uint64_t> CffIndex::objectRange(const FontBytes& bytes, uint32_t i) const {
  if (i >= count_) throw FontFormatError("CFF INDEX object out of range");
  const uint32_t a = bytes.uN(offsetArray_ + uint64_t(i) * offSize_, offSize_);
  const uint32_t b = bytes.uN(offsetArray_ + (uint64_t(i) + 1) * offSize_, offSize_);
  // An offset of 0 or an offset smaller than the one before it is rejected.
  if (a < 1 || b < a) throw FontFormatError("bad CFF INDEX offsets");
  const uint64_t begin = dataPos_ + a;
  bytes.require(begin, b - a);
  return {begin, begin + (b - a)};
}

std::span<const uint8_t> CffIndex::object(const FontBytes& bytes, uint32_t i) const {
  const auto [begin, end] = objectRange(bytes, i);
  return {bytes.at(begin, end - begin), static_cast<size_t>(end - begin)};
}

}  // namespace orbel
