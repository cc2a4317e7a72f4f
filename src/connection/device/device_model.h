#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "connection/device/device_family.h"

namespace orbel {

// An engraver model: the code its identify reply carries and its display name. A generic GRBL
// board has code 0 and the name its start-up banner gives ("Grbl 1.1h").
struct DeviceModel {
  int code = 0;
  QString name;
  DeviceFamily family = DeviceFamily::ruva;

  bool operator==(const DeviceModel&) const = default;
  DeviceModel copyWith(std::optional<int> code = std::nullopt, std::optional<QString> name = std::nullopt,
                       std::optional<DeviceFamily> family = std::nullopt) const {
    return {code.value_or(this->code), name.value_or(this->name), family.value_or(this->family)};
  }

  bool isGenericGrbl() const { return family == DeviceFamily::genericGrbl; }
  // The model of a generic GRBL board from its banner ("Grbl 1.1h ['$' for help]"): the banner
  // up to its help hint, "GRBL" when that leaves nothing.
  static DeviceModel genericGrbl(const QString& banner);
};

// What identification found: the model and the raw code of the reply.
struct DeviceIdentification {
  DeviceModel model;
  int code = 0;

  bool operator==(const DeviceIdentification&) const = default;
};

// Every model this program drives, in code order.
const std::vector<DeviceModel>& knownModels();
// The known model with this code, or none.
std::optional<DeviceModel> findKnownModel(int code);

}  // namespace orbel
