#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orbel {

// What the "$I" reply says about the controller.
struct GrblDeviceInfo {
  QString version;     // from "[VER:...]"
  QString options;     // first field of "[OPT:...]"
  int rxBuffer = 128;  // third field of "[OPT:...]", the receive-buffer size
  // Second field of "[OPT:...]": the planner blocks free when it is empty (what "Bf" then shows).
  std::optional<int> plannerBlocks;

  bool operator==(const GrblDeviceInfo&) const = default;
  GrblDeviceInfo copyWith(std::optional<QString> version = std::nullopt,
                          std::optional<QString> options = std::nullopt,
                          std::optional<int> rxBuffer = std::nullopt,
                          std::optional<std::optional<int>> plannerBlocks = std::nullopt) const {
    return {version.value_or(this->version), options.value_or(this->options),
            rxBuffer.value_or(this->rxBuffer), plannerBlocks.value_or(this->plannerBlocks)};
  }

  // Whether the controller was built with mist coolant, so takes "M7" (option letter M). Flood
  // coolant ("M8") is part of every GRBL 1.1 build and has no letter.
  bool hasMistCoolant() const { return options.contains(QLatin1Char('M')); }

  // Reads the response lines of "$I"; other lines are ignored, later lines overwrite earlier ones.
  static GrblDeviceInfo parse(const QStringList& lines);
};

}  // namespace orbel
