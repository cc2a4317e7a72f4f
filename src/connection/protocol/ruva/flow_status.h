#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "connection/protocol/ruva/flow_error.h"
#include "connection/protocol/ruva/flow_state.h"
#include "connection/protocol/ruva/ruva_frame.h"
#include "connection/protocol/ruva/ruva_work_state.h"

namespace orbel {

// The device's answer to every flow request: how far it has received, what it lost, whether an
// error stopped the session, and how its own job runner is doing.
struct RuvaFlowStatus {
  static constexpr int kMinPayload = 44;
  static constexpr int kFlushPayload = 48;

  RuvaFlowState state = RuvaFlowState::idle;
  RuvaFlowError error = RuvaFlowError::none;
  RuvaWorkState workState = RuvaWorkState::idle;
  std::uint16_t drop = 0;      // DATA frames the device dropped in this session
  std::uint32_t expect = 0;    // next job offset expected; everything before it arrived in order
  std::uint32_t length = 0;    // the session's total, as sent in BEGIN
  std::uint32_t commit = 0;    // bytes committed to storage
  std::uint32_t tag = 0;       // the device's current session tag
  std::uint32_t start = 0;     // the session's start address
  std::uint32_t checksum = 0;  // the device's fast checksum of what it received
  std::uint8_t grbl = 0;       // the GRBL application's state byte, for logs
  std::uint32_t workTotal = 0;
  std::uint32_t workDone = 0;
  std::optional<std::uint32_t> flush;  // only in payloads of 48 bytes or more

  bool operator==(const RuvaFlowStatus&) const = default;

  RuvaFlowStatus copyWith(
      std::optional<RuvaFlowState> state = std::nullopt, std::optional<RuvaFlowError> error = std::nullopt,
      std::optional<RuvaWorkState> workState = std::nullopt, std::optional<std::uint16_t> drop = std::nullopt,
      std::optional<std::uint32_t> expect = std::nullopt, std::optional<std::uint32_t> length = std::nullopt,
      std::optional<std::uint32_t> commit = std::nullopt, std::optional<std::uint32_t> tag = std::nullopt,
      std::optional<std::uint32_t> start = std::nullopt, std::optional<std::uint32_t> checksum = std::nullopt,
      std::optional<std::uint8_t> grbl = std::nullopt, std::optional<std::uint32_t> workTotal = std::nullopt,
      std::optional<std::uint32_t> workDone = std::nullopt,
      std::optional<std::optional<std::uint32_t>> flush = std::nullopt) const;

  // The answer test of the flow requests: a payload of at least 2 bytes starting 02 04.
  static bool isStatusAnswer(const RuvaFrame& frame);
  // A record, or none when the payload does not start 02 04 or is shorter than 44 bytes.
  // Out-of-table state, error and work-state values are mapped, never refused.
  static std::optional<RuvaFlowStatus> tryParse(const RuvaFrame& frame);

  // The payload a device sends: 48 bytes with flush (0 when absent).
  QByteArray toPayload() const;
  // The status frame (command 0x10, version 0, fixed tail).
  RuvaFrame toFrame() const;

  // "flow(state=... err=... expect=e/l commit=c[ flush=f] drop=d csum=0x.. start=s) work(w d/t grbl=g)"
  QString toString() const;
};

}  // namespace orbel
