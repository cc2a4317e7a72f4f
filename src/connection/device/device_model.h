#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace orbel {

// An engraver model: the code its identify reply carries and its display name.
struct DeviceModel {
  int code = 0;
  QString name;

  bool operator==(const DeviceModel&) const = default;
  DeviceModel copyWith(std::optional<int> code = std::nullopt,
                       std::optional<QString> name = std::nullopt) const {
    return {code.value_or(this->code), name.value_or(this->name)};
  }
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
