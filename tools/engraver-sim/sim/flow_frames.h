#pragma once

// The engraver's side of the offline-job flow frames: reading BEGIN, DATA, END and ABORT and
// writing the flow status record. Kept apart and small on purpose: when the host side gets its own
// flow codec, the simulator should share it and this file shrinks to what only a device needs.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace orbel::sim::flow {

// The first payload byte of a flow frame (command 0x30, version 0).
inline constexpr std::uint8_t kBegin = 0x11;
inline constexpr std::uint8_t kData = 0x12;
inline constexpr std::uint8_t kEnd = 0x13;
inline constexpr std::uint8_t kAbort = 0x14;
inline constexpr std::uint8_t kFlagVerify = 0x01;
inline constexpr std::uint8_t kFlagWorkWhileWriting = 0x02;

// Session state, error and work-state codes as the status record carries them.
enum class State : std::uint8_t { idle = 0, receiving = 1, done = 2, error = 3 };
enum class Error : std::uint8_t {
  none = 0,
  gap,
  overflow,
  noSpace,
  noFlash,
  verify,
  checkSum,
  appBusy,
  addr,
  tag
};
enum class Work : std::uint8_t { idle = 0, playing = 1, hold = 2, finished = 3 };

struct Begin {
  std::uint8_t flags = 0;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  std::uint32_t tag = 0;
  std::uint32_t checksum = 0;
};

struct Data {
  std::uint32_t offset = 0;
  QByteArray bytes;
};

// None when the payload is not a well-formed frame of that kind.
std::optional<Begin> parseBegin(QByteArrayView payload);
std::optional<Data> parseData(QByteArrayView payload);
// END and ABORT: the session tag.
std::optional<std::uint32_t> parseClose(QByteArrayView payload);

// The status request's payload, 02 01 04.
bool isStatusRequest(QByteArrayView payload);

struct StatusRecord {
  State state = State::idle;
  Error error = Error::none;
  Work work = Work::idle;
  std::uint16_t drop = 0;
  std::uint32_t expect = 0;
  std::uint32_t length = 0;
  std::uint32_t commit = 0;
  std::uint32_t tag = 0;
  std::uint32_t start = 0;
  std::uint32_t checksum = 0;
  std::uint8_t grbl = 0;
  std::uint32_t workTotal = 0;
  std::uint32_t workDone = 0;
  std::uint32_t flush = 0;

  bool operator==(const StatusRecord&) const = default;
};

// The 48-byte payload of the status frame (command 0x10), starting 02 04.
QByteArray encodeStatus(const StatusRecord& record);

// The sum of every 40960th byte from the first, plus the last byte, modulo 2^32; 0 when empty.
std::uint32_t fastChecksum(QByteArrayView bytes);

}  // namespace orbel::sim::flow
