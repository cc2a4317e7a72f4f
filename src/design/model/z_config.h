#pragma once

#include <optional>

namespace orbel {

// Z-axis handling of a group: where Z starts and how far it moves after each pass (downward
// moves are negative).
struct ZConfig {
  bool enabled = false;
  double startPos = 0;     // mm
  double perLoopMove = 0;  // mm

  bool operator==(const ZConfig&) const = default;

  ZConfig copyWith(std::optional<bool> enabled = std::nullopt, std::optional<double> startPos = std::nullopt,
                   std::optional<double> perLoopMove = std::nullopt) const {
    return {enabled.value_or(this->enabled), startPos.value_or(this->startPos),
            perLoopMove.value_or(this->perLoopMove)};
  }
};

}  // namespace orbel
