#pragma once

#include <optional>

#include "connection/protocol/ruva/ruva_frame.h"

namespace orbel {

struct RuvaSystemError {
  int code = 0;
  bool operator==(const RuvaSystemError&) const = default;
};

// The reply to "read system status".
struct RuvaSystemStatus {
  int app = 0;             // the running application's code, payload byte 3
  bool poweredOn = false;  // bit 0 of the 16-bit value at offset 4 is 0
  RuvaSystemError error;   // low byte of the 16-bit value at offset 6

  bool operator==(const RuvaSystemStatus&) const = default;
  RuvaSystemStatus copyWith(std::optional<int> app = std::nullopt,
                            std::optional<bool> poweredOn = std::nullopt,
                            std::optional<RuvaSystemError> error = std::nullopt) const {
    return {app.value_or(this->app), poweredOn.value_or(this->poweredOn), error.value_or(this->error)};
  }

  // Throws std::out_of_range when the payload is shorter than 8 bytes.
  static RuvaSystemStatus parse(const RuvaFrame& frame);
};

}  // namespace orbel
