#pragma once

#include <QString>
#include <optional>

namespace orbel {

enum class DeviceErrorKind { noResponse, unsupported, unknownResponse, switchGrblFailed, transport };

// Why a connection attempt ended in the error phase; the device page turns the kind into its
// localised message.
struct DeviceError {
  DeviceErrorKind kind = DeviceErrorKind::transport;
  std::optional<QString> message;
  std::optional<int> code;        // the model code, for `unsupported`
  std::optional<QString> target;  // the port or Bluetooth device that was tried

  bool operator==(const DeviceError&) const = default;
  DeviceError copyWith(std::optional<DeviceErrorKind> kind = std::nullopt,
                       std::optional<std::optional<QString>> message = std::nullopt,
                       std::optional<std::optional<int>> code = std::nullopt,
                       std::optional<std::optional<QString>> target = std::nullopt) const {
    return {kind.value_or(this->kind), message.value_or(this->message), code.value_or(this->code),
            target.value_or(this->target)};
  }
};

}  // namespace orbel
