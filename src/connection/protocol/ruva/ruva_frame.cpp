/*
 * Converts frames between memory and wire bytes. encode writes header, marker, length, command
 * byte, payload and either a fixed or a CRC tail. tryDecode checks the same layout and returns
 * only frames that end in the fixed byte.
 */
#include "connection/protocol/ruva/ruva_frame.h"

#include <stdexcept>

#include "connection/protocol/ruva/ruva_crc.h"

namespace orbel {

RuvaFrame RuvaFrame::copyWith(std::optional<std::uint8_t> cmd, std::optional<std::uint8_t> ver,
                              std::optional<QByteArray> payload, std::optional<RuvaFrameTail> tail) const {
  return RuvaFrame{cmd.value_or(this->cmd), ver.value_or(this->ver), payload.value_or(this->payload),
                   tail.value_or(this->tail)};
}

QByteArray RuvaFrame::encode() const {
  if (payload.size() > kMaxPayload) {
    throw std::length_error("maker frame payload of " + std::to_string(payload.size()) + " bytes exceeds " +
                            std::to_string(kMaxPayload));
  }
  // Example: a 3-byte payload gives a total of 8 with marker 0xAA; a 300-byte payload gives 305,
  // sent as 0xAB followed by 49.
  const int total = static_cast<int>(payload.size()) + kOverhead;
  QByteArray out;
  out.reserve(total);
  out.append(static_cast<char>(kHeader));
  if (total >= 256) {
    out.append(static_cast<char>(kLongMarker));
    out.append(static_cast<char>(total - 256));
  } else {
    out.append(static_cast<char>(kShortMarker));
    out.append(static_cast<char>(total));
  }
  // cmd keeps only its high nibble and ver only its low one, so the two never overlap in the
  // shared byte.
  out.append(static_cast<char>((cmd & 0xF0) | (ver & 0x0F)));
  out.append(payload);
  if (tail == RuvaFrameTail::fixed) {
    out.append(static_cast<char>(kFixedTail));
  } else {
    // The CRC covers every byte written so far except the 0xFF header: marker, length, command
    // byte and payload.
    out.append(static_cast<char>(ruvaCrcTail(QByteArrayView(out).sliced(1))));
  }
  return out;
}

std::optional<RuvaFrame> RuvaFrame::tryDecode(QByteArrayView bytes) {
  if (bytes.size() < kMinFrameLength) return std::nullopt;
  const auto byteAt = [&](qsizetype i) { return static_cast<std::uint8_t>(bytes[i]); };
  if (byteAt(0) != kHeader) return std::nullopt;
  const std::uint8_t marker = byteAt(1);
  if (marker != kShortMarker && marker != kLongMarker) return std::nullopt;
  // The long marker adds 256 back, so 0xAB with a length byte of 49 means a 305-byte frame.
  const qsizetype total = byteAt(2) + (marker == kLongMarker ? 256 : 0);
  if (total < kMinFrameLength || total > bytes.size()) return std::nullopt;
  // Only 0x55 at the declared end is accepted, which is why the decoded frame is always marked
  // fixed.
  if (byteAt(total - 1) != kFixedTail) return std::nullopt;
  RuvaFrame frame;
  frame.cmd = byteAt(3) & 0xF0;
  frame.ver = byteAt(3) & 0x0F;
  // The payload is everything between the four leading bytes and the one-byte tail, that is, total
  // minus 5 bytes.
  frame.payload = bytes.sliced(4, total - 5).toByteArray();
  frame.tail = RuvaFrameTail::fixed;
  return frame;
}

}  // namespace orbel
