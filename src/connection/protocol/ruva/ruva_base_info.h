#pragma once

#include <QString>
#include <optional>

#include "connection/protocol/ruva/ruva_frame.h"
#include "connection/protocol/ruva/ruva_version.h"

namespace orbel {

// The reply to "read base information".
struct RuvaBaseInfo {
  RuvaVersion hardwareVersion;  // payload bytes 5, 6, 7
  QString serial;               // payload bytes 8..15, one character per byte

  bool operator==(const RuvaBaseInfo&) const = default;
  RuvaBaseInfo copyWith(std::optional<RuvaVersion> hardwareVersion = std::nullopt,
                        std::optional<QString> serial = std::nullopt) const {
    return {hardwareVersion.value_or(this->hardwareVersion), serial.value_or(this->serial)};
  }

  // Throws std::out_of_range when the payload is shorter than 16 bytes.
  static RuvaBaseInfo parse(const RuvaFrame& frame);
};

}  // namespace orbel
