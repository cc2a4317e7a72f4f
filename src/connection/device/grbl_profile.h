#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orbel {

// The machine profile kept between runs: work area, accelerations and receive buffer.
struct GrblProfile {
  int travelMaxX = 0;
  int travelMaxY = 0;
  int accelX = 0;
  int accelY = 0;
  int accelZ = 0;
  int rxBuffer = 0;

  bool operator==(const GrblProfile&) const = default;
  GrblProfile copyWith(std::optional<int> travelMaxX = std::nullopt,
                       std::optional<int> travelMaxY = std::nullopt, std::optional<int> accelX = std::nullopt,
                       std::optional<int> accelY = std::nullopt, std::optional<int> accelZ = std::nullopt,
                       std::optional<int> rxBuffer = std::nullopt) const {
    return {travelMaxX.value_or(this->travelMaxX), travelMaxY.value_or(this->travelMaxY),
            accelX.value_or(this->accelX),         accelY.value_or(this->accelY),
            accelZ.value_or(this->accelZ),         rxBuffer.value_or(this->rxBuffer)};
  }

  // "行程 400x400 mm，加速度 1000/1000/100 mm/s²，rxBuffer=128"
  QString toString() const;

  // A JSON object with exactly the six keys, integer values, two-space indentation.
  QByteArray toJson() const;
  // Tolerant: a profile when the text is a JSON object whose travelMaxX and travelMaxY are
  // numbers above 0 (truncated); other absent or non-numeric values read 0, rxBuffer 128.
  // Throws std::runtime_error with the reason otherwise.
  static GrblProfile fromJson(const QByteArray& text);
};

}  // namespace orbel
