/*
 * Decodes a CFF DICT byte string into a map from operator key to the operands that came before it.
 * parse walks the bytes once and collects numbers into a pending list. Each operator byte moves
 * that list into entries_ and starts a new one, so an operator that appears twice keeps only its
 * last operands. readReal shares the cursor and advances it itself. operands() returns a static
 * empty vector for absent keys, so the reference it hands out stays valid.
 */
#include "design/font/cff_dict.h"

#include <QByteArray>

namespace orbel {

namespace {

// A real number in nibbles from pos; returns the value and advances pos past its last byte.
double readReal(std::span<const uint8_t> b, size_t& pos) {
  // Nibbles build a decimal string: 0–9 are digits, A is a point, B is an exponent, C is a
  // negative exponent and E is a minus sign; D adds nothing. Example: bytes E2 A5 FF give nibbles
  // E,2,A,5,F, which build "-2.5" and return -2.5.
  QByteArray text;
  bool done = false;
  while (!done && pos < b.size()) {
    const uint8_t byte = b[pos++];
    for (int nibble : {byte >> 4, byte & 0x0F}) {
      if (nibble <= 9) {
        text.append(char('0' + nibble));
      } else if (nibble == 0xA) {
        text.append('.');
      } else if (nibble == 0xB) {
        text.append('E');
      } else if (nibble == 0xC) {
        text.append("E-");
      } else if (nibble == 0xE) {
        text.append('-');
      } else if (nibble == 0xF) {
        // F ends the number; done also stops the outer loop, so pos is left just past this byte.
        done = true;
        break;
      }
    }
  }
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok ? v : 0.0;
}

}  // namespace

CffDict CffDict::parse(std::span<const uint8_t> b) {
  CffDict dict;
  std::vector<double> operands;
  size_t pos = 0;
  while (pos < b.size()) {
    const uint8_t b0 = b[pos++];
    // Bytes 0–21 other than 12 are one-byte operators and take every operand gathered since the
    // previous operator. clear() after the move makes the list usable again.
    if (b0 <= 21 && b0 != 12) {
      dict.entries_[b0] = std::move(operands);
      operands.clear();
    } else if (b0 == 12) {
      // An escape byte with nothing after it ends the parse, and its pending operands are lost.
      if (pos >= b.size()) break;
      dict.entries_[12 * 256 + b[pos++]] = std::move(operands);
      operands.clear();
    } else if (b0 == 28) {
      if (pos + 2 > b.size()) break;
      // A 16-bit signed value, for example FF 38 gives -200.
      operands.push_back(static_cast<int16_t>((b[pos] << 8) | b[pos + 1]));
      pos += 2;
    } else if (b0 == 29) {
      if (pos + 4 > b.size()) break;
      const uint32_t v = (uint32_t(b[pos]) << 24) | (uint32_t(b[pos + 1]) << 16) |
                         (uint32_t(b[pos + 2]) << 8) | uint32_t(b[pos + 3]);
      operands.push_back(static_cast<int32_t>(v));
      pos += 4;
    } else if (b0 == 30) {
      operands.push_back(readReal(b, pos));
    } else if (b0 >= 32 && b0 <= 246) {
      // One byte covers -107..107, and 139 is 0.
      operands.push_back(b0 - 139);
    } else if (b0 >= 247 && b0 <= 250) {
      if (pos >= b.size()) break;
      // Two bytes cover 108..1131: 247,0 gives 108 and 250,255 gives 3·256+255+108 = 1131.
      operands.push_back((b0 - 247) * 256 + b[pos++] + 108);
    } else if (b0 >= 251 && b0 <= 254) {
      if (pos >= b.size()) break;
      // The negative mirror: 251,0 gives -108 and 254,255 gives -1131.
      operands.push_back(-(b0 - 251) * 256 - b[pos++] - 108);
    }
    // 22..27, 31 and 255 are reserved: skipped.
  }
  return dict;
}

const std::vector<double>& CffDict::operands(int key) const {
  static const std::vector<double> kNone;
  const auto it = entries_.find(key);
  return it == entries_.end() ? kNone : it->second;
}

}  // namespace orbel
