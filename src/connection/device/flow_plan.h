#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

#include "connection/device/flow_unsupported_reason.h"
#include "connection/protocol/ruva/bundle_status.h"

namespace orbel {

// Why a particular job cannot be planned, as the start-job flow explains it to the user.
enum class FlowRejectKind { firmwareTooOld, firmwareNoInfo, noFlash, tooLargeUpgradable, tooLargeMaxed };

// The board facts planning looks at, as the device session read them at start.
struct FlowDeviceFacts {
  std::optional<FlowUnsupportedReason> unsupported;
  std::optional<BundleStatus> bundle;
  std::int64_t sFlashSize = 0;
  std::optional<std::int64_t> sFlashValidSize;
  std::optional<std::int64_t> blockSize;

  bool operator==(const FlowDeviceFacts&) const = default;
};

struct FlowPlanReady {
  std::int64_t startAddress = 0;  // a multiple of blockSize
  std::int64_t blockSize = 0;

  bool operator==(const FlowPlanReady&) const = default;
  FlowPlanReady copyWith(std::optional<std::int64_t> startAddress = std::nullopt,
                         std::optional<std::int64_t> blockSize = std::nullopt) const {
    return {startAddress.value_or(this->startAddress), blockSize.value_or(this->blockSize)};
  }
};

struct FlowPlanRejected {
  FlowRejectKind kind = FlowRejectKind::noFlash;
  std::optional<QString> firmwareText;
  std::optional<BundleStatus> bundle;
  std::int64_t totalLen = 0;
  std::int64_t capacity = 0;  // usable storage; 0 for the firmware and no-storage kinds

  bool operator==(const FlowPlanRejected&) const = default;
  FlowPlanRejected copyWith(std::optional<FlowRejectKind> kind = std::nullopt,
                            std::optional<std::optional<QString>> firmwareText = std::nullopt,
                            std::optional<std::optional<BundleStatus>> bundle = std::nullopt,
                            std::optional<std::int64_t> totalLen = std::nullopt,
                            std::optional<std::int64_t> capacity = std::nullopt) const {
    return {kind.value_or(this->kind), firmwareText.value_or(this->firmwareText),
            bundle.value_or(this->bundle), totalLen.value_or(this->totalLen),
            capacity.value_or(this->capacity)};
  }
};

using FlowPlan = std::variant<FlowPlanReady, FlowPlanRejected>;

// A uniform random integer in [low, high], both inclusive. Injected so tests can pin the pick.
using FlowRandom = std::function<std::int64_t(std::int64_t low, std::int64_t high)>;
// Backed by a process-wide generator seeded from the system's random device.
FlowRandom defaultFlowRandom();

// None when the board can take offline jobs at all, else the rejection to show.
std::optional<FlowPlanRejected> flowCapabilityRejection(const FlowDeviceFacts& facts,
                                                        std::int64_t totalLen = 0);

// Where a job of `totalLen` bytes goes on this board, or why it cannot.
FlowPlan planFlowWrite(const FlowDeviceFacts& facts, std::int64_t totalLen,
                       const FlowRandom& random = defaultFlowRandom());

// A random block-aligned start that still leaves room for the job, so successive jobs wear
// different blocks; 0 when there is no choice.
std::int64_t pickWearLevelStart(std::int64_t blockSize, std::int64_t totalLen, std::int64_t usable,
                                const FlowRandom& random = defaultFlowRandom());

QString toString(FlowRejectKind kind);

}  // namespace orbel
