#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace orbel {

// How a frame ends: the fixed byte 0x55, or the low byte of the CRC over marker..payload.
enum class RuvaFrameTail { fixed, crc };

// One maker frame in memory. On the wire: 0xFF, marker (0xAA below 256 bytes, else 0xAB),
// length (total, minus 256 with 0xAB), command byte (cmd | ver), payload, tail.
struct RuvaFrame {
  static constexpr std::uint8_t kHeader = 0xFF;
  static constexpr std::uint8_t kShortMarker = 0xAA;
  static constexpr std::uint8_t kLongMarker = 0xAB;
  static constexpr std::uint8_t kFixedTail = 0x55;
  static constexpr int kOverhead = 5;
  static constexpr int kMaxFrameLength = 511;
  static constexpr int kMaxPayload = kMaxFrameLength - kOverhead;
  static constexpr int kMinFrameLength = 6;

  std::uint8_t cmd = 0;  // the high four bits of the command byte, kept in place (0x10, 0x20 ...)
  std::uint8_t ver = 0;  // the low four bits
  QByteArray payload;
  RuvaFrameTail tail = RuvaFrameTail::fixed;

  bool operator==(const RuvaFrame&) const = default;

  RuvaFrame copyWith(std::optional<std::uint8_t> cmd = std::nullopt,
                     std::optional<std::uint8_t> ver = std::nullopt,
                     std::optional<QByteArray> payload = std::nullopt,
                     std::optional<RuvaFrameTail> tail = std::nullopt) const;

  // The wire bytes. A payload longer than kMaxPayload cannot be framed and throws
  // std::length_error rather than emit a frame whose length byte wrapped.
  QByteArray encode() const;

  // A frame, or none: at least 6 bytes, 0xFF, a valid marker, a declared total of at least 6 and
  // at most the bytes given, and 0x55 at the declared end. Bytes beyond the total are ignored.
  static std::optional<RuvaFrame> tryDecode(QByteArrayView bytes);
};

}  // namespace orbel
