#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace orbel {

// What the simulated engraver is: a model (none = a plain GRBL controller without the maker's
// frames) and its work area in millimetres.
struct SimulatedEngraverChoice {
  std::optional<int> modelCode = 0x30;
  int travelX = 400;
  int travelY = 400;

  bool operator==(const SimulatedEngraverChoice&) const = default;

  // "型号 0x30，400×400 mm", for the log.
  QString describe() const {
    const QString model =
        modelCode ? QStringLiteral("型号 0x") + QString::number(*modelCode, 16) : QStringLiteral("普通 GRBL");
    return model + QStringLiteral("，") + QString::number(travelX) + QStringLiteral("×") +
           QString::number(travelY) + QStringLiteral(" mm");
  }

  // The work areas the device page offers, in millimetres.
  static const std::vector<std::pair<int, int>>& workAreas() {
    static const std::vector<std::pair<int, int>> areas{{400, 400}, {200, 200}, {300, 300},
                                                        {410, 400}, {600, 400}, {800, 800}};
    return areas;
  }
};

}  // namespace orbel
