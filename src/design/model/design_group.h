#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "design/model/group_settings.h"
#include "design/model/group_type.h"

namespace orbel {

// One output group: its elements are engraved together with its settings. A group is known by
// its index, which elements reference; index, name, colour and type are fixed at creation.
struct DesignGroup {
  // Colours handed to new groups, by index modulo 31 (ARGB).
  static const std::array<std::uint32_t, 31> kPalette;

  int index = 0;
  QString name;
  std::uint32_t color = 0;  // ARGB
  GroupType type = GroupType::vector;
  GroupSettings settings;

  bool operator==(const DesignGroup&) const = default;

  DesignGroup copyWith(std::optional<GroupSettings> settings = std::nullopt) const {
    return {index, name, color, type, settings.value_or(this->settings)};
  }

  double feedRate() const { return settings.feedRate; }
  double power() const { return settings.power; }
  bool constantPower() const { return settings.constantPower; }

  // A fresh group: stored name "矢量组 n" or "图像组 n" (n = index + 1), the palette colour of
  // its index and default settings with the given fill.
  static DesignGroup newGroup(int index, GroupType type, bool fill = false);
  // The stored name newGroup gives.
  static QString defaultName(int index, GroupType type);
};

}  // namespace orbel
