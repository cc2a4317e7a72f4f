#pragma once

#include <cstdint>
#include <optional>

#include "connection/protocol/ruva/ruva_frame.h"

namespace orbel {

// The reply to "read extended information": the microcontroller and the serial flash.
struct RuvaExtendedInfo {
  std::uint32_t mcuType = 0;     // offset 4
  std::uint32_t mcuFlash = 0;    // offset 8
  std::uint32_t sFlashSize = 0;  // offset 12; 0 = no serial flash
  // Only from command version 2 with a payload of at least 48 bytes (offsets 40 and 44).
  std::optional<std::uint32_t> sFlashValidSize;
  std::optional<std::uint32_t> blockSize;

  bool operator==(const RuvaExtendedInfo&) const = default;
  RuvaExtendedInfo copyWith(std::optional<std::uint32_t> mcuType = std::nullopt,
                            std::optional<std::uint32_t> mcuFlash = std::nullopt,
                            std::optional<std::uint32_t> sFlashSize = std::nullopt,
                            std::optional<std::optional<std::uint32_t>> sFlashValidSize = std::nullopt,
                            std::optional<std::optional<std::uint32_t>> blockSize = std::nullopt) const {
    return {mcuType.value_or(this->mcuType), mcuFlash.value_or(this->mcuFlash),
            sFlashSize.value_or(this->sFlashSize), sFlashValidSize.value_or(this->sFlashValidSize),
            blockSize.value_or(this->blockSize)};
  }

  // Throws std::out_of_range when the payload is shorter than 16 bytes.
  static RuvaExtendedInfo parse(const RuvaFrame& frame);
};

}  // namespace orbel
