/*
 * Computes an MSB-first CRC-32 from a 256-entry table built at compile time, and offers its low
 * byte for frame tails.
 */
#include "connection/protocol/ruva/ruva_crc.h"

#include <array>

namespace orbel {

namespace {
constexpr std::uint32_t kPolynomial = 0x04C11DB7;

// Entry i is the register after byte i, placed in the top eight bits, goes through eight
// shift-and-polynomial steps.
constexpr std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t reg = i << 24;
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 0x80000000u) ? (reg << 1) ^ kPolynomial : (reg << 1);
    table[i] = reg;
  }
  return table;
}

// Firmware images run to megabytes: one table step per byte instead of eight shifts.
constexpr std::array<std::uint32_t, 256> kTable = makeTable();
}  // namespace

std::uint32_t ruvaCrc32(QByteArrayView bytes) {
  std::uint32_t reg = 0xFFFFFFFFu;
  for (const char c : bytes) {
    // The top register byte xored with the input byte picks the table entry; with no input the
    // result stays 0xFFFFFFFF.
    reg = (reg << 8) ^ kTable[((reg >> 24) ^ static_cast<std::uint8_t>(c)) & 0xFF];
  }
  return reg;
}

std::uint8_t ruvaCrcTail(QByteArrayView bytes) {
  return static_cast<std::uint8_t>(ruvaCrc32(bytes) & 0xFF);
}

}  // namespace orbel
