#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "connection/device/flow_plan.h"

namespace orbel {

// Which way a G-code file of a given size can go to the engraver, and what the confirmation
// dialog says about it.
struct GcodeFileSendPlan {
  // Streaming keeps the whole text in memory and counts it first: beyond this it is refused.
  static constexpr std::int64_t kOnlineLimit = 67'108'864;

  bool offlinePossible = false;
  bool onlinePossible = false;
  // Why the file goes online although the device has storage; none when it is stored.
  std::optional<QString> fallbackText;
  // The file is too large for either way.
  std::optional<QString> tooLargeText;

  bool operator==(const GcodeFileSendPlan&) const = default;

  bool sendable() const { return offlinePossible || onlinePossible; }

  static GcodeFileSendPlan of(const FlowPlan& plan, std::int64_t size);
};

}  // namespace orbel
