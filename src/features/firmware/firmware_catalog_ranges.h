#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "connection/protocol/ruva/ruva_version.h"

namespace orbel {

// The hardware versions a bundle suits: a closed range.
struct FirmwareVersionRange {
  RuvaVersion lowest;
  RuvaVersion highest;

  bool operator==(const FirmwareVersionRange&) const = default;

  bool contains(const RuvaVersion& version) const { return lowest <= version && version <= highest; }
  // The two versions joined by " ~ ".
  QString toString() const;

  // One version (exactly that one) or two joined by "~" (reversed bounds swapped).
  static std::optional<FirmwareVersionRange> parse(const QString& text);
};

// The board model codes a bundle suits: closed ranges of codes.
struct FirmwareModelSet {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;

  bool operator==(const FirmwareModelSet&) const = default;

  bool contains(std::uint32_t code) const;
  // Each range as "0x" + upper-case hex, or low "~" high; joined by ", ".
  QString toString() const;

  // Comma-separated items, trimmed, empty ones ignored; each a code or two codes joined by "~"
  // (reversed bounds swapped). One bad item, or no item at all, makes the whole set invalid.
  static std::optional<FirmwareModelSet> parse(const QString& text);
};

}  // namespace orbel
