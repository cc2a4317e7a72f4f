#pragma once

#include <QByteArrayView>
#include <cstdint>

namespace orbel {

// CRC-32/MPEG-2: polynomial 0x04C11DB7, initial 0xFFFFFFFF, not reflected, no final xor.
// Checks both the data frames of offline jobs and whole firmware images.
std::uint32_t ruvaCrc32(QByteArrayView bytes);

// The low byte of ruvaCrc32: the tail of a frame with a checksum.
std::uint8_t ruvaCrcTail(QByteArrayView bytes);

}  // namespace orbel
