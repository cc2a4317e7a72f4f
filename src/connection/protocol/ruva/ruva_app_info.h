#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "connection/protocol/ruva/ruva_frame.h"
#include "connection/protocol/ruva/ruva_version.h"

namespace orbel {

// One row of the board's application table.
struct RuvaAppEntry {
  int code = 0;
  RuvaVersion version;
  std::uint32_t info = 0;  // entry offset 12; 0 when the payload ends before it

  bool operator==(const RuvaAppEntry&) const = default;
};

// The reply to "read application information".
struct RuvaAppInfo {
  int current = 0;  // payload byte 2
  std::map<int, RuvaAppEntry> entries;

  bool operator==(const RuvaAppInfo&) const = default;
  RuvaAppInfo copyWith(std::optional<int> current = std::nullopt,
                       std::optional<std::map<int, RuvaAppEntry>> entries = std::nullopt) const {
    return {current.value_or(this->current), entries.value_or(this->entries)};
  }

  // Entries of 16 bytes from offset 4, as many as byte 3 says; stops at the first entry whose
  // bytes through entry offset 11 are not all there. Throws std::out_of_range when the payload
  // is shorter than 4 bytes.
  static RuvaAppInfo parse(const RuvaFrame& frame);
};

}  // namespace orbel
