#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "connection/device/device_model.h"
#include "connection/protocol/ruva/ruva_device_app.h"
#include "connection/protocol/ruva/ruva_system_status.h"
#include "features/device/connection_ble_port.h"
#include "features/device/connection_device_error.h"
#include "features/device/connection_phase.h"

namespace orbel {

// What the connection holder publishes. `statusText` and `error` are not carried over by
// copyWith: a copy has exactly the ones passed to it, so any change clears an old error and
// the progress text.
struct DeviceConnectionState {
  ConnectionPhase phase = ConnectionPhase::idle;
  std::optional<DeviceModel> model;
  std::optional<RuvaSystemStatus> systemStatus;
  std::optional<QString> statusText;
  std::optional<DeviceError> error;
  QStringList usbPorts;
  bool bleSupported = false;
  std::vector<BleScanDevice> scanResults;
  bool isScanning = false;
  std::optional<QString> scanError;
  std::optional<QString> scanWaiting;
  int profileRevision = 0;
  std::vector<RuvaDeviceApp> missingApps;
  // The connection (or the attempt) is to the simulated engraver, not a machine.
  bool simulated = false;

  bool operator==(const DeviceConnectionState&) const = default;

  bool grblUnavailable() const;
  // The board is a generic GRBL controller: the maker-only features (offline storage, firmware
  // flashing, the maker's information) are not offered and screens hide them.
  bool genericGrbl() const { return model && model->isGenericGrbl(); }

  DeviceConnectionState copyWith(
      std::optional<ConnectionPhase> phase = std::nullopt,
      std::optional<std::optional<DeviceModel>> model = std::nullopt,
      std::optional<std::optional<RuvaSystemStatus>> systemStatus = std::nullopt,
      std::optional<QString> statusText = std::nullopt, std::optional<DeviceError> error = std::nullopt,
      std::optional<QStringList> usbPorts = std::nullopt, std::optional<bool> bleSupported = std::nullopt,
      std::optional<std::vector<BleScanDevice>> scanResults = std::nullopt,
      std::optional<bool> isScanning = std::nullopt, std::optional<QString> scanError = std::nullopt,
      std::optional<QString> scanWaiting = std::nullopt, std::optional<int> profileRevision = std::nullopt,
      std::optional<std::vector<RuvaDeviceApp>> missingApps = std::nullopt, bool clearScanError = false,
      bool clearScanWaiting = false) const;
};

}  // namespace orbel
