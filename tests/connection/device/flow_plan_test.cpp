/*
 * Tests planFlowWrite, which turns the facts read from a board and a job length into a ready plan
 * or a rejection. A ready plan holds a start address and block size; a rejection holds a kind,
 * display text, bundle, length and capacity. It also tests pickWearLevelStart, which picks a
 * block-aligned start at random. The random source is passed in, so the tests fix it to the top or
 * bottom of its range and record the range it was asked for.
 */
#include <gtest/gtest.h>

#include <set>

#include "connection/device/flow_plan.h"

namespace orbel {
namespace {

const BundleStatus kBundle{200, RuvaVersion{3, 1, 0}};
const BundleStatus kOldBundle{200, RuvaVersion{2, 9, 0}};

// A capable board: 16,777,216 bytes of storage, of which 1,000,000 are usable, in 4096-byte
// blocks, with no unsupported reason.
FlowDeviceFacts board(std::int64_t size = 16'777'216, std::int64_t usable = 1'000'000,
                      std::int64_t block = 4096) {
  return FlowDeviceFacts{std::nullopt, kBundle, size, usable, block};
}

// Each rejection row then differs from the working board only in its reason and its bundle.
FlowDeviceFacts unsupported(FlowUnsupportedReason reason, std::optional<BundleStatus> bundle) {
  FlowDeviceFacts facts = board();
  facts.unsupported = reason;
  facts.bundle = bundle;
  return facts;
}

TEST(FlowPlanTest, PlansOrRejects) {
  struct Row {
    const char* name;
    FlowDeviceFacts facts;
    std::int64_t length;
    FlowPlan expected;
  };
  const auto rejected = [](FlowRejectKind kind, std::optional<QString> text,
                           std::optional<BundleStatus> bundle, std::int64_t length, std::int64_t capacity) {
    return FlowPlan{FlowPlanRejected{kind, std::move(text), bundle, length, capacity}};
  };
  // Capability rejections carry capacity 0. noAppInfo and noFlashInfo both become firmwareNoInfo,
  // with the bundle's display text only when a bundle is known. firmwareTooOld without a bundle
  // gets a fixed text, and noFlash carries neither text nor bundle. Size rejections are upgradable
  // on the 16 MiB chip and maxed on the 268,435,456-byte one.
  const std::vector<Row> rows = {
      {"no application table, bundle known", unsupported(FlowUnsupportedReason::noAppInfo, kBundle), 10,
       rejected(FlowRejectKind::firmwareNoInfo, kBundle.display(), kBundle, 10, 0)},
      {"no storage facts, no bundle", unsupported(FlowUnsupportedReason::noFlashInfo, std::nullopt), 10,
       rejected(FlowRejectKind::firmwareNoInfo, std::nullopt, std::nullopt, 10, 0)},
      {"old firmware", unsupported(FlowUnsupportedReason::firmwareTooOld, kOldBundle), 10,
       rejected(FlowRejectKind::firmwareTooOld, kOldBundle.display(), kOldBundle, 10, 0)},
      {"old firmware without bundle", unsupported(FlowUnsupportedReason::firmwareTooOld, std::nullopt), 10,
       rejected(FlowRejectKind::firmwareTooOld, QStringLiteral("旧版固件"), std::nullopt, 10, 0)},
      {"no storage", unsupported(FlowUnsupportedReason::noFlash, kBundle), 10,
       rejected(FlowRejectKind::noFlash, std::nullopt, std::nullopt, 10, 0)},
      {"fits, random pick at the top", board(), 10'000, FlowPlanReady{241 * 4096, 4096}},
      {"exactly the usable size", board(), 1'000'000, FlowPlanReady{0, 4096}},
      {"empty job", board(), 0,
       rejected(FlowRejectKind::tooLargeUpgradable, std::nullopt, std::nullopt, 0, 1'000'000)},
      {"too large, bigger chip exists", board(), 1'000'001,
       rejected(FlowRejectKind::tooLargeUpgradable, std::nullopt, std::nullopt, 1'000'001, 1'000'000)},
      {"too large on the largest chip", board(268'435'456, 200'000'000), 200'000'001,
       rejected(FlowRejectKind::tooLargeMaxed, std::nullopt, std::nullopt, 200'000'001, 200'000'000)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<std::pair<std::int64_t, std::int64_t>> asked;
    // Always returns the top of the range. For 10,000 bytes the range is 0 to floor((1,000,000 -
    // 10,000) / 4096) = 241 blocks, so the start is 241 * 4096 = 987,136, and the job still ends
    // at 997,136, inside the usable size.
    const FlowRandom top = [&](std::int64_t low, std::int64_t high) {
      asked = {low, high};
      return high;
    };
    EXPECT_EQ(planFlowWrite(row.facts, row.length, top), row.expected);
    // The range is checked only when a non-zero start was planned. A job of exactly the usable
    // size starts at 0.
    if (std::holds_alternative<FlowPlanReady>(row.expected) &&
        std::get<FlowPlanReady>(row.expected).startAddress > 0)
      EXPECT_EQ(asked, (std::pair<std::int64_t, std::int64_t>{0, 241}));
  }
  // A board with no unsupported reason gives no capability rejection.
  EXPECT_FALSE(flowCapabilityRejection(board()));
}

// The arguments are the block size, the job length and the usable size.
TEST(FlowPlanTest, WearLevelStartIsBlockAlignedAndLeavesRoomForTheJob) {
  const FlowRandom bottom = [](std::int64_t low, std::int64_t) { return low; };
  EXPECT_EQ(pickWearLevelStart(0, 10, 1000, bottom), 0);
  // A block size of zero or below gives start 0.
  EXPECT_EQ(pickWearLevelStart(-4096, 10, 1000, bottom), 0);
  EXPECT_EQ(pickWearLevelStart(4096, 2000, 4095, defaultFlowRandom()), 0);  // less than a block to spare
  std::set<std::int64_t> seen;
  // With the real random source, each of 500 picks for a 10,000-byte job over 1,000,000 bytes must
  // stay block aligned and inside the usable size. There are 242 possible starts, so more than 100
  // distinct ones show that the picks spread.
  for (int i = 0; i < 500; ++i) {
    const std::int64_t start = pickWearLevelStart(4096, 10'000, 1'000'000);
    ASSERT_EQ(start % 4096, 0);
    ASSERT_GE(start, 0);
    ASSERT_LE(start + 10'000, 1'000'000);
    seen.insert(start);
  }
  EXPECT_GT(seen.size(), 100u);  // successive jobs land in different places
}

}  // namespace
}  // namespace orbel
