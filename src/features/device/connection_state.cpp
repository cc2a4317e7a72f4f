/*
 * Implements the connection state's queries and its copying. grblUnavailable searches the list of
 * apps the device lacks for the GRBL app. copyWith builds the next state from the current one plus
 * whatever arguments were passed.
 */
#include "features/device/connection_state.h"

#include <algorithm>

namespace orbel {

bool DeviceConnectionState::grblUnavailable() const {
  return std::find(missingApps.begin(), missingApps.end(), RuvaDeviceApp::grbl) != missingApps.end();
}

// For model and systemStatus, an outer nullopt keeps the current value, while an outer optional
// that holds nullopt clears it.
DeviceConnectionState DeviceConnectionState::copyWith(
    std::optional<ConnectionPhase> phase, std::optional<std::optional<DeviceModel>> model,
    std::optional<std::optional<RuvaSystemStatus>> systemStatus, std::optional<QString> statusText,
    std::optional<DeviceError> error, std::optional<QStringList> usbPorts, std::optional<bool> bleSupported,
    std::optional<std::vector<BleScanDevice>> scanResults, std::optional<bool> isScanning,
    std::optional<QString> scanError, std::optional<QString> scanWaiting, std::optional<int> profileRevision,
    std::optional<std::vector<RuvaDeviceApp>> missingApps, bool clearScanError, bool clearScanWaiting) const {
  DeviceConnectionState next;
  next.phase = phase.value_or(this->phase);
  next.model = model.value_or(this->model);
  next.systemStatus = systemStatus.value_or(this->systemStatus);
  // statusText and error are taken exactly as passed, so leaving either argument out clears it in
  // the copy.
  next.statusText = std::move(statusText);
  next.error = std::move(error);
  next.usbPorts = usbPorts.value_or(this->usbPorts);
  next.bleSupported = bleSupported.value_or(this->bleSupported);
  next.scanResults = scanResults.value_or(this->scanResults);
  next.isScanning = isScanning.value_or(this->isScanning);
  // The clear flag wins over a passed value: clearScanError true together with scanError "x" still
  // yields no scan error.
  next.scanError = clearScanError ? std::nullopt : (scanError ? scanError : this->scanError);
  next.scanWaiting = clearScanWaiting ? std::nullopt : (scanWaiting ? scanWaiting : this->scanWaiting);
  next.profileRevision = profileRevision.value_or(this->profileRevision);
  next.missingApps = missingApps.value_or(this->missingApps);
  // No argument sets simulated, so every copy keeps the current value.
  next.simulated = this->simulated;
  return next;
}

}  // namespace orbel
