#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "connection/protocol/ruva/ruva_work_state.h"

namespace orbel {

enum class FlowPhase { idle, beginning, sending, draining, suspended, resuming, ending, committing, done };

QString toString(FlowPhase phase);

// The uploader's snapshot, passed to its owner on every change.
struct FlowProgress {
  FlowPhase phase = FlowPhase::idle;
  std::int64_t sent = 0;   // next job offset to send
  std::int64_t acked = 0;  // bytes the device has in order (its `expect`)
  std::int64_t total = 0;  // job length
  std::int64_t drops = 0;  // highest drop count the device reported
  std::int64_t retransmits = 0;
  double speed = 0;  // smoothed receive speed, bytes per second
  bool workStarted = false;
  RuvaWorkState workState = RuvaWorkState::idle;
  std::int64_t workDone = 0;
  std::int64_t workTotal = 0;

  bool operator==(const FlowProgress&) const = default;

  FlowProgress copyWith(
      std::optional<FlowPhase> phase = std::nullopt, std::optional<std::int64_t> sent = std::nullopt,
      std::optional<std::int64_t> acked = std::nullopt, std::optional<std::int64_t> total = std::nullopt,
      std::optional<std::int64_t> drops = std::nullopt,
      std::optional<std::int64_t> retransmits = std::nullopt, std::optional<double> speed = std::nullopt,
      std::optional<bool> workStarted = std::nullopt, std::optional<RuvaWorkState> workState = std::nullopt,
      std::optional<std::int64_t> workDone = std::nullopt,
      std::optional<std::int64_t> workTotal = std::nullopt) const {
    return {phase.value_or(this->phase),         sent.value_or(this->sent),
            acked.value_or(this->acked),         total.value_or(this->total),
            drops.value_or(this->drops),         retransmits.value_or(this->retransmits),
            speed.value_or(this->speed),         workStarted.value_or(this->workStarted),
            workState.value_or(this->workState), workDone.value_or(this->workDone),
            workTotal.value_or(this->workTotal)};
  }
};

}  // namespace orbel
