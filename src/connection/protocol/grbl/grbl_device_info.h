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

  bool operator==(const GrblDeviceInfo&) const = default;
  GrblDeviceInfo copyWith(std::optional<QString> version = std::nullopt,
                          std::optional<QString> options = std::nullopt,
                          std::optional<int> rxBuffer = std::nullopt) const {
    return {version.value_or(this->version), options.value_or(this->options),
            rxBuffer.value_or(this->rxBuffer)};
  }

  // Reads the response lines of "$I"; other lines are ignored, later lines overwrite earlier ones.
  static GrblDeviceInfo parse(const QStringList& lines);
};

}  // namespace orbel
