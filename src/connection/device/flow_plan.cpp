/*
 * Turns the board's storage facts into either a place to write a job or a rejection that the
 * start-job flow can show. planFlowWrite first asks flowCapabilityRejection whether the board can
 * take offline jobs at all. It then checks the job length against the usable storage and, when the
 * job fits, places it at a random block-aligned start through pickWearLevelStart. The random
 * source is passed in so the pick can be fixed; the default draws from one generator shared by
 * every call.
 */
#include "connection/device/flow_plan.h"

#include <random>

namespace orbel {

namespace {
// Boards with more storage than this already carry the largest chip there is.
constexpr std::int64_t kLargestStorage = 268'435'455;
}  // namespace

FlowRandom defaultFlowRandom() {
  return [](std::int64_t low, std::int64_t high) {
    // Static inside a lambda with no captures, so every FlowRandom from this function shares one
    // generator, seeded once on its first use.
    static std::mt19937_64 generator{std::random_device{}()};
    return std::uniform_int_distribution<std::int64_t>(low, high)(generator);
  };
}

std::optional<FlowPlanRejected> flowCapabilityRejection(const FlowDeviceFacts& facts, std::int64_t totalLen) {
  if (!facts.unsupported) return std::nullopt;
  FlowPlanRejected rejected;
  rejected.totalLen = totalLen;
  switch (*facts.unsupported) {
    case FlowUnsupportedReason::noAppInfo:
    case FlowUnsupportedReason::noFlashInfo:
      rejected.kind = FlowRejectKind::firmwareNoInfo;
      // Firmware text and bundle are filled only when the bundle was read; otherwise both stay
      // empty.
      if (facts.bundle) {
        rejected.firmwareText = facts.bundle->display();
        rejected.bundle = facts.bundle;
      }
      break;
    case FlowUnsupportedReason::firmwareTooOld:
      rejected.kind = FlowRejectKind::firmwareTooOld;
      // Only the text gets a fallback when no bundle was read; the bundle is copied as is, empty
      // or not.
      rejected.firmwareText = facts.bundle ? facts.bundle->display() : QStringLiteral("旧版固件");
      rejected.bundle = facts.bundle;
      break;
    case FlowUnsupportedReason::noFlash:
      rejected.kind = FlowRejectKind::noFlash;
      break;
  }
  return rejected;
}

FlowPlan planFlowWrite(const FlowDeviceFacts& facts, std::int64_t totalLen, const FlowRandom& random) {
  if (auto rejected = flowCapabilityRejection(facts, totalLen)) return *rejected;
  // A missing valid size counts as 0, so no length fits; a missing block size makes the start 0.
  const std::int64_t usable = facts.sFlashValidSize.value_or(0);
  const std::int64_t block = facts.blockSize.value_or(0);
  // A zero or negative length fails this test and is reported as too large, the same as one over
  // the usable size.
  if (totalLen >= 1 && totalLen <= usable)
    return FlowPlanReady{pickWearLevelStart(block, totalLen, usable, random), block};
  FlowPlanRejected rejected;
  // The kind depends on the raw chip size, not the usable size: boards past kLargestStorage get
  // tooLargeMaxed, all others tooLargeUpgradable.
  rejected.kind =
      facts.sFlashSize > kLargestStorage ? FlowRejectKind::tooLargeMaxed : FlowRejectKind::tooLargeUpgradable;
  rejected.totalLen = totalLen;
  rejected.capacity = usable;
  return rejected;
}

std::int64_t pickWearLevelStart(std::int64_t blockSize, std::int64_t totalLen, std::int64_t usable,
                                const FlowRandom& random) {
  if (blockSize <= 0) return 0;
  // Counts the block-aligned starts after 0 that still fit the job. For example, block 4096,
  // usable 65536 and length 10000 give 55536 / 4096 = 13 slots, so the start is at most 13 × 4096
  // = 53248, and 53248 + 10000 = 63248 stays within 65536.
  const std::int64_t slots = (usable - totalLen) / blockSize;
  if (slots <= 0) return 0;
  return blockSize * random(0, slots);
}

QString toString(FlowRejectKind kind) {
  switch (kind) {
    case FlowRejectKind::firmwareTooOld:
      return QStringLiteral("firmwareTooOld");
    case FlowRejectKind::firmwareNoInfo:
      return QStringLiteral("firmwareNoInfo");
    case FlowRejectKind::noFlash:
      return QStringLiteral("noFlash");
    case FlowRejectKind::tooLargeUpgradable:
      return QStringLiteral("tooLargeUpgradable");
    case FlowRejectKind::tooLargeMaxed:
      return QStringLiteral("tooLargeMaxed");
  }
  // Reached only for a value outside the enum, which prints as an empty string.
  return {};
}

}  // namespace orbel
