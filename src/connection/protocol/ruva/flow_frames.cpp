/*
 * Builds the host's flow frames for an offline job upload (begin, data chunks, and the end or
 * abort close) and parses them back for the device side. All of them ride the transfer command at
 * version 0; data frames use a CRC tail and the others a fixed one.
 */
#include "connection/protocol/ruva/flow_frames.h"

#include <stdexcept>

#include "connection/protocol/byte_utils.h"
#include "connection/protocol/ruva/ruva_commands.h"

namespace orbel {

namespace {
RuvaFrame transferFrame(QByteArray payload, RuvaFrameTail tail) {
  return RuvaFrame{RuvaCmd::transfer, 0, std::move(payload), tail};
}

RuvaFrame closeFrame(std::uint8_t kind, std::uint32_t tag) {
  LittleEndianWriter w;
  // The payload is the kind byte, three zero bytes and the tag, 8 bytes in all, which is the only
  // size tryParseFlowClose accepts.
  w.addUint8(kind).addUint8(0).addUint8(0).addUint8(0).addUint32LE(tag);
  return transferFrame(w.takeBytes(), RuvaFrameTail::fixed);
}

std::uint8_t byteAt(QByteArrayView bytes, qsizetype i) {
  return static_cast<std::uint8_t>(bytes[i]);
}
}  // namespace

RuvaFrame buildFlowBegin(std::uint8_t flags, std::uint32_t checksum, std::uint32_t tag, std::uint32_t start,
                         std::uint32_t length) {
  LittleEndianWriter w;
  // Only the two defined flag bits survive the mask. The parameters arrive as checksum, tag,
  // start, length, but they go on the wire as start, length, tag, checksum.
  w.addUint8(RuvaFlowTag::begin).addUint8(flags & 0x03).addUint16LE(0);
  w.addUint32LE(start).addUint32LE(length).addUint32LE(tag).addUint32LE(checksum);
  return transferFrame(w.takeBytes(), RuvaFrameTail::fixed);
}

RuvaFrame buildFlowData(std::uint32_t offset, QByteArrayView bytes) {
  // The 8-byte data header shares the frame payload, so a chunk may take at most kMaxPayload - 8
  // bytes.
  if (bytes.size() > RuvaFrame::kMaxPayload - 8) throw std::length_error("flow data chunk too large");
  LittleEndianWriter w;
  w.addUint8(RuvaFlowTag::data).addUint8(0).addUint16LE(static_cast<std::uint16_t>(bytes.size()));
  w.addUint32LE(offset).addAll(bytes);
  return transferFrame(w.takeBytes(), RuvaFrameTail::crc);
}

RuvaFrame buildFlowEnd(std::uint32_t tag) {
  return closeFrame(RuvaFlowTag::end, tag);
}

RuvaFrame buildFlowAbort(std::uint32_t tag) {
  return closeFrame(RuvaFlowTag::abort, tag);
}

std::optional<RuvaFlowBegin> tryParseFlowBegin(QByteArrayView payload) {
  // Byte 1 is taken as the flags without masking, and bytes 2-3 are not checked.
  if (payload.size() != 20 || byteAt(payload, 0) != RuvaFlowTag::begin) return std::nullopt;
  RuvaFlowBegin begin;
  begin.flags = byteAt(payload, 1);
  begin.start = getUint32LE(payload, 4);
  begin.length = getUint32LE(payload, 8);
  begin.tag = getUint32LE(payload, 12);
  begin.checksum = getUint32LE(payload, 16);
  return begin;
}

std::optional<RuvaFlowData> tryParseFlowData(QByteArrayView payload) {
  if (payload.size() < 8 || byteAt(payload, 0) != RuvaFlowTag::data) return std::nullopt;
  const std::uint16_t count = getUint16LE(payload, 2);
  // The count must match the bytes after the header exactly: a count of 256 needs a 264-byte
  // payload, so 263 or 265 bytes are refused.
  if (payload.size() != 8 + qsizetype{count}) return std::nullopt;
  return RuvaFlowData{getUint32LE(payload, 4), payload.sliced(8).toByteArray()};
}

std::optional<RuvaFlowClose> tryParseFlowClose(QByteArrayView payload) {
  if (payload.size() != 8) return std::nullopt;
  const std::uint8_t kind = byteAt(payload, 0);
  if (kind != RuvaFlowTag::end && kind != RuvaFlowTag::abort) return std::nullopt;
  return RuvaFlowClose{kind == RuvaFlowTag::end ? RuvaFlowCloseKind::end : RuvaFlowCloseKind::abort,
                       getUint32LE(payload, 4)};
}

bool isFlowStatusRequest(QByteArrayView payload) {
  return payload.size() == 3 && byteAt(payload, 0) == 0x02 && byteAt(payload, 1) == 0x01 &&
         byteAt(payload, 2) == 0x04;
}

}  // namespace orbel
