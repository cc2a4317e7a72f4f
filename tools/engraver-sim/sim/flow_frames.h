#pragma once

// The engraver's view of the offline-job flow frames. The layouts, codes and checksum are the
// host's own codec (connection/protocol/ruva/flow_*), so the two ends cannot drift apart; this
// file only keeps the short device-side names and the record the board fills in.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

#include "connection/protocol/ruva/flow_checksum.h"
#include "connection/protocol/ruva/flow_error.h"
#include "connection/protocol/ruva/flow_frames.h"
#include "connection/protocol/ruva/flow_state.h"
#include "connection/protocol/ruva/flow_status.h"
#include "connection/protocol/ruva/ruva_work_state.h"

namespace orbel::sim::flow {

inline constexpr std::uint8_t kBegin = RuvaFlowTag::begin;
inline constexpr std::uint8_t kData = RuvaFlowTag::data;
inline constexpr std::uint8_t kEnd = RuvaFlowTag::end;
inline constexpr std::uint8_t kAbort = RuvaFlowTag::abort;
inline constexpr std::uint8_t kFlagVerify = RuvaFlowFlag::verifyOnWrite;
inline constexpr std::uint8_t kFlagWorkWhileWriting = RuvaFlowFlag::workWhileWriting;

using State = RuvaFlowState;
using Error = RuvaFlowError;
using Work = RuvaWorkState;
using Begin = RuvaFlowBegin;
using Data = RuvaFlowData;

inline std::optional<Begin> parseBegin(QByteArrayView payload) {
  return tryParseFlowBegin(payload);
}
inline std::optional<Data> parseData(QByteArrayView payload) {
  return tryParseFlowData(payload);
}
// END and ABORT: the session tag.
inline std::optional<std::uint32_t> parseClose(QByteArrayView payload) {
  const auto close = tryParseFlowClose(payload);
  return close ? std::optional<std::uint32_t>(close->tag) : std::nullopt;
}
inline bool isStatusRequest(QByteArrayView payload) {
  return isFlowStatusRequest(payload);
}

// What the board reports; always sent with its flush field.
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

  RuvaFlowStatus toHost() const;
};

// The 48-byte payload of the status frame (command 0x10), starting 02 04.
QByteArray encodeStatus(const StatusRecord& record);

inline std::uint32_t fastChecksum(QByteArrayView bytes) {
  return ruvaFlowFastCheckSum(bytes);
}

}  // namespace orbel::sim::flow
