#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

#include "connection/protocol/ruva/ruva_frame.h"

namespace orbel {

// The offline-job flow frames (command 0x30, version 0). The builders are the host's; the readers
// serve the device side (the simulator) and the fuzz targets, so both ends share one layout.
namespace RuvaFlowTag {
inline constexpr std::uint8_t begin = 0x11;
inline constexpr std::uint8_t data = 0x12;
inline constexpr std::uint8_t end = 0x13;
inline constexpr std::uint8_t abort = 0x14;
}  // namespace RuvaFlowTag

namespace RuvaFlowFlag {
inline constexpr std::uint8_t verifyOnWrite = 0x01;
inline constexpr std::uint8_t workWhileWriting = 0x02;
}  // namespace RuvaFlowFlag

// The uploader's data bytes per DATA frame.
inline constexpr int kFlowDataChunk = 256;

// BEGIN, fixed tail, 20-byte payload: 11, flags, 0 0, start, length, tag, checksum.
RuvaFrame buildFlowBegin(std::uint8_t flags, std::uint32_t checksum, std::uint32_t tag, std::uint32_t start,
                         std::uint32_t length);
// DATA, CRC tail: 12, 0, count (16 bits), job offset (32 bits), the bytes. Throws
// std::length_error when the bytes cannot fit one frame.
RuvaFrame buildFlowData(std::uint32_t offset, QByteArrayView bytes);
// END and ABORT, fixed tail: 13 or 14, 0 0 0, tag.
RuvaFrame buildFlowEnd(std::uint32_t tag);
RuvaFrame buildFlowAbort(std::uint32_t tag);

// A flow frame as the device reads it.
struct RuvaFlowBegin {
  std::uint8_t flags = 0;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  std::uint32_t tag = 0;
  std::uint32_t checksum = 0;
  bool operator==(const RuvaFlowBegin&) const = default;
};

struct RuvaFlowData {
  std::uint32_t offset = 0;
  QByteArray bytes;
  bool operator==(const RuvaFlowData&) const = default;
};

enum class RuvaFlowCloseKind { end, abort };

struct RuvaFlowClose {
  RuvaFlowCloseKind kind = RuvaFlowCloseKind::end;
  std::uint32_t tag = 0;
  bool operator==(const RuvaFlowClose&) const = default;
};

// None when the payload is not exactly a frame of that kind (wrong tag byte, wrong size, a
// count that disagrees with the bytes present).
std::optional<RuvaFlowBegin> tryParseFlowBegin(QByteArrayView payload);
std::optional<RuvaFlowData> tryParseFlowData(QByteArrayView payload);
std::optional<RuvaFlowClose> tryParseFlowClose(QByteArrayView payload);
// The status request's payload, 02 01 04.
bool isFlowStatusRequest(QByteArrayView payload);

}  // namespace orbel
