#pragma once

#include <optional>

namespace orbel {

// Switching of an auxiliary output (M7 or M8) around a group's work.
struct MxControl {
  bool enabled = true;
  double advanceOpen = 0;  // seconds the output goes on before the work
  double delayClose = 0;   // seconds it stays on after the work

  bool operator==(const MxControl&) const = default;

  MxControl copyWith(std::optional<bool> enabled = std::nullopt,
                     std::optional<double> advanceOpen = std::nullopt,
                     std::optional<double> delayClose = std::nullopt) const {
    return {enabled.value_or(this->enabled), advanceOpen.value_or(this->advanceOpen),
            delayClose.value_or(this->delayClose)};
  }
};

}  // namespace orbel
