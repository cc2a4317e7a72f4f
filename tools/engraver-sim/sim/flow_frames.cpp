#include "sim/flow_frames.h"

#include "connection/protocol/byte_utils.h"

namespace orbel::sim::flow {

std::optional<Begin> parseBegin(QByteArrayView payload) {
  if (payload.size() != 20 || static_cast<std::uint8_t>(payload[0]) != kBegin) return std::nullopt;
  Begin begin;
  begin.flags = static_cast<std::uint8_t>(payload[1]);
  begin.start = getUint32LE(payload, 4);
  begin.length = getUint32LE(payload, 8);
  begin.tag = getUint32LE(payload, 12);
  begin.checksum = getUint32LE(payload, 16);
  return begin;
}

std::optional<Data> parseData(QByteArrayView payload) {
  if (payload.size() < 8 || static_cast<std::uint8_t>(payload[0]) != kData) return std::nullopt;
  const std::uint16_t count = getUint16LE(payload, 2);
  if (payload.size() != 8 + count) return std::nullopt;
  return Data{getUint32LE(payload, 4), payload.sliced(8).toByteArray()};
}

std::optional<std::uint32_t> parseClose(QByteArrayView payload) {
  if (payload.size() != 8) return std::nullopt;
  const auto kind = static_cast<std::uint8_t>(payload[0]);
  if (kind != kEnd && kind != kAbort) return std::nullopt;
  return getUint32LE(payload, 4);
}

bool isStatusRequest(QByteArrayView payload) {
  return payload.size() == 3 && payload[0] == 0x02 && payload[1] == 0x01 && payload[2] == 0x04;
}

QByteArray encodeStatus(const StatusRecord& r) {
  LittleEndianWriter w;
  w.addUint8(0x02).addUint8(0x04);
  w.addUint8(static_cast<std::uint8_t>(r.state)).addUint8(static_cast<std::uint8_t>(r.error)).addUint8(0);
  w.addUint8(static_cast<std::uint8_t>(r.work)).addUint16LE(r.drop);
  w.addUint32LE(r.expect).addUint32LE(r.length).addUint32LE(r.commit).addUint32LE(r.tag);
  w.addUint32LE(r.start).addUint32LE(r.checksum);
  w.addUint8(r.grbl).addUint8(0).addUint8(0).addUint8(0);
  w.addUint32LE(r.workTotal).addUint32LE(r.workDone).addUint32LE(r.flush);
  return w.takeBytes();
}

std::uint32_t fastChecksum(QByteArrayView bytes) {
  if (bytes.isEmpty()) return 0;
  std::uint32_t sum = 0;
  for (qsizetype i = 0; i < bytes.size(); i += 40960) sum += static_cast<std::uint8_t>(bytes[i]);
  return sum + static_cast<std::uint8_t>(bytes.back());
}

}  // namespace orbel::sim::flow
