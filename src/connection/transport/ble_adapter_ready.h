#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "connection/device/device_timer.h"
#include "connection/transport/ble_adapter.h"

namespace orbel {

// Waits for the Bluetooth adapter to be on before a scan.
class BleAdapterReady {
 public:
  static constexpr std::chrono::seconds kPreparingWait{10};
  static constexpr std::chrono::seconds kOffWait{45};

  // Completes with none once the adapter is on, or with a problem text for the user. While it
  // waits, `onWaiting` receives what it waits for. The adapter must outlive the wait.
  static QCoro::Task<std::optional<QString>> wait(BleAdapter& adapter,
                                                  std::function<void(const QString&)> onWaiting,
                                                  std::shared_ptr<DeviceTimer> timer = nullptr);
};

// The platform's scan permissions: a problem text, or none. Desktop systems need none.
QCoro::Task<std::optional<QString>> ensureBleScanPermissions();

}  // namespace orbel
