/*
 * Encodes and decodes the flash transfer payloads: erase, 256-byte writes and set-app on the host
 * side, their parsers on the device side, and the signed result byte the board sends back. Every
 * frame goes out as a transfer command at version 0 with a fixed tail, and its fields are written
 * little-endian through LittleEndianWriter. Each builder and its parser must therefore keep the
 * same byte offsets.
 */
#include "connection/protocol/ruva/flash_frames.h"

#include "connection/protocol/byte_utils.h"
#include "connection/protocol/ruva/ruva_commands.h"

namespace orbel {

namespace {

RuvaFrame transferFrame(QByteArray payload) {
  return RuvaFrame{RuvaCmd::transfer, 0, std::move(payload), RuvaFrameTail::fixed};
}

// Each version part is truncated to its low 8 bits, so 1.2.300 would go out as 1.2.44.
LittleEndianWriter& addVersion(LittleEndianWriter& w, const RuvaVersion& v) {
  return w.addUint8(static_cast<std::uint8_t>(v.major))
      .addUint8(static_cast<std::uint8_t>(v.minor))
      .addUint8(static_cast<std::uint8_t>(v.patch));
}

std::uint8_t byteAt(QByteArrayView bytes, qsizetype i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

RuvaVersion versionAt(QByteArrayView bytes, qsizetype i) {
  return RuvaVersion{byteAt(bytes, i), byteAt(bytes, i + 1), byteAt(bytes, i + 2)};
}

}  // namespace

RuvaFrame buildEraseFlash(std::uint32_t flashAddr, std::uint32_t length) {
  LittleEndianWriter w;
  // The op byte and three zero bytes come first, then address and length, for 12 bytes in all, the
  // exact size tryParseFlashErase demands.
  w.addUint8(RuvaFlashOp::erase).addUint8(0).addUint8(0).addUint8(0);
  w.addUint32LE(flashAddr).addUint32LE(length);
  return transferFrame(w.takeBytes());
}

std::vector<RuvaFrame> buildWriteFlashFrames(QByteArrayView image, std::uint32_t flashAddr) {
  std::vector<RuvaFrame> frames;
  // The frame count is rounded up: a 600-byte image needs (600 + 255) / 256 = 3 frames.
  frames.reserve(static_cast<std::size_t>((image.size() + kFlashBlock - 1) / kFlashBlock));
  for (qsizetype offset = 0; offset < image.size(); offset += kFlashBlock) {
    const QByteArrayView block =
        image.sliced(offset, std::min<qsizetype>(kFlashBlock, image.size() - offset));
    LittleEndianWriter w;
    w.addUint8(RuvaFlashOp::write).addUint8(0).addUint8(0).addUint8(0);
    w.addUint32LE(flashAddr + static_cast<std::uint32_t>(offset));
    // The length field is always the full block size, even for a short last block, because that
    // block is padded below; tryParseFlashWrite rejects any other value.
    w.addUint32LE(kFlashBlock);
    w.addAll(block);
    // Example: the third block of a 600-byte image holds 88 bytes and gets 168 bytes of 0xFF.
    if (block.size() < kFlashBlock) w.addAll(QByteArray(kFlashBlock - block.size(), char(0xFF)));
    frames.push_back(transferFrame(w.takeBytes()));
  }
  return frames;
}

RuvaFrame buildSetApp(const RuvaSetAppRequest& r) {
  LittleEndianWriter w;
  w.addUint8(RuvaFlashOp::setApp).addUint8(0).addUint8(0);
  w.addUint8(r.eraseEeprom ? 1 : 0).addUint8(static_cast<std::uint8_t>(r.appCode));
  addVersion(w, r.version);
  w.addUint32LE(r.flashAddr).addUint32LE(r.length).addUint32LE(r.checkCode);
  // Bytes 20-22 are zero and bytes 23-25 hold 9 9 9, so the hardware range lands at offsets 26 and
  // 29, where tryParseSetApp reads it.
  w.addUint8(0).addUint8(0).addUint8(0).addUint8(9).addUint8(9).addUint8(9);
  addVersion(w, r.hwLowest);
  addVersion(w, r.hwHighest);
  return transferFrame(w.takeBytes());
}

bool isFlashResultFrame(const RuvaFrame& frame, std::uint8_t op) {
  return frame.cmd == RuvaCmd::transfer && frame.payload.size() >= 2 && byteAt(frame.payload, 0) == op;
}

std::optional<int> parseFlashResult(const RuvaFrame& frame, std::uint8_t op) {
  if (!isFlashResultFrame(frame, op)) return std::nullopt;
  // The byte is read as signed, so 0xFF gives -1.
  return static_cast<int>(static_cast<std::int8_t>(frame.payload[1]));
}

RuvaFrame buildFlashResult(std::uint8_t op, int result) {
  LittleEndianWriter w;
  // A negative result wraps to one byte, so -1 becomes 0xFF, which parseFlashResult reads back as
  // -1.
  w.addUint8(op).addUint8(static_cast<std::uint8_t>(result));
  return transferFrame(w.takeBytes());
}

std::optional<RuvaFlashErase> tryParseFlashErase(QByteArrayView payload) {
  if (payload.size() != kFlashErasePayload || byteAt(payload, 0) != RuvaFlashOp::erase) return std::nullopt;
  return RuvaFlashErase{getUint32LE(payload, 4), getUint32LE(payload, 8)};
}

std::optional<RuvaFlashWrite> tryParseFlashWrite(QByteArrayView payload) {
  if (payload.size() != kFlashWritePayload || byteAt(payload, 0) != RuvaFlashOp::write ||
      getUint32LE(payload, 8) != static_cast<std::uint32_t>(kFlashBlock)) {
    return std::nullopt;
  }
  return RuvaFlashWrite{getUint32LE(payload, 4), payload.sliced(12).toByteArray()};
}

std::optional<RuvaSetAppRequest> tryParseSetApp(QByteArrayView payload) {
  if (payload.size() != kFlashSetAppPayload || byteAt(payload, 0) != RuvaFlashOp::setApp) return std::nullopt;
  RuvaSetAppRequest r;
  r.eraseEeprom = byteAt(payload, 3) != 0;
  r.appCode = byteAt(payload, 4);
  r.version = versionAt(payload, 5);
  r.flashAddr = getUint32LE(payload, 8);
  r.length = getUint32LE(payload, 12);
  r.checkCode = getUint32LE(payload, 16);
  r.hwLowest = versionAt(payload, 26);
  r.hwHighest = versionAt(payload, 29);
  return r;
}

}  // namespace orbel
