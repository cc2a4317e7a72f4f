#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>
#include <vector>

#include "connection/protocol/ruva/ruva_frame.h"
#include "connection/protocol/ruva/ruva_version.h"

namespace orbel {

// The flash frames (command 0x30, version 0, fixed tail), little-endian. The builders are the
// host's; the readers serve the device side (the simulator) and the fuzz target, so both ends
// share one layout.
namespace RuvaFlashOp {
inline constexpr std::uint8_t erase = 0x01;
inline constexpr std::uint8_t write = 0x02;
inline constexpr std::uint8_t setApp = 0x03;
}  // namespace RuvaFlashOp

// Image bytes per WRITE frame; the last block is padded with 0xFF.
inline constexpr int kFlashBlock = 256;
inline constexpr int kFlashErasePayload = 12;
inline constexpr int kFlashWritePayload = 12 + kFlashBlock;
inline constexpr int kFlashSetAppPayload = 32;

// The fields of SET APP, which marks a written image usable.
struct RuvaSetAppRequest {
  bool eraseEeprom = false;
  int appCode = 0;
  RuvaVersion version;
  std::uint32_t flashAddr = 0;
  std::uint32_t length = 0;
  std::uint32_t checkCode = 0;
  RuvaVersion hwLowest;
  RuvaVersion hwHighest;

  bool operator==(const RuvaSetAppRequest&) const = default;
};

// ERASE: 01, 0 0 0, address, length.
RuvaFrame buildEraseFlash(std::uint32_t flashAddr, std::uint32_t length);
// WRITE, one frame per 256 bytes of the image: 02, 0 0 0, address of the block, 256, the block.
std::vector<RuvaFrame> buildWriteFlashFrames(QByteArrayView image, std::uint32_t flashAddr);
// SET APP: 03, 0 0, erase flag, app, version, address, length, check code, 0 0 0, 9 9 9,
// lowest and highest hardware version; version parts as their low 8 bits.
RuvaFrame buildSetApp(const RuvaSetAppRequest& request);

// The board's answer to ERASE and SET APP: command 0x30, at least 2 payload bytes, byte 0 the
// operation code.
bool isFlashResultFrame(const RuvaFrame& frame, std::uint8_t op);
// Byte 1 as a signed result (0 = success), or none when the frame does not answer `op`.
std::optional<int> parseFlashResult(const RuvaFrame& frame, std::uint8_t op);
// The device's answer: op, result as a signed byte.
RuvaFrame buildFlashResult(std::uint8_t op, int result);

// A flash frame as the device reads it; none when the payload is not exactly that kind.
struct RuvaFlashErase {
  std::uint32_t flashAddr = 0;
  std::uint32_t length = 0;
  bool operator==(const RuvaFlashErase&) const = default;
};

struct RuvaFlashWrite {
  std::uint32_t flashAddr = 0;
  QByteArray block;  // always kFlashBlock bytes
  bool operator==(const RuvaFlashWrite&) const = default;
};

std::optional<RuvaFlashErase> tryParseFlashErase(QByteArrayView payload);
std::optional<RuvaFlashWrite> tryParseFlashWrite(QByteArrayView payload);
std::optional<RuvaSetAppRequest> tryParseSetApp(QByteArrayView payload);

}  // namespace orbel
