#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "connection/transport/i_transport.h"
#include "core/state/cubit.h"

namespace orbel {

// One device a Bluetooth LE scan found.
struct BleScanDevice {
  QString name;  // advertised name; may be empty
  QString id;    // the platform's identifier of the device

  bool operator==(const BleScanDevice&) const = default;
  // The advertised name, or the identifier when the name is empty.
  QString displayName() const { return name.isEmpty() ? id : name; }
};

// What the connection holder needs of the Bluetooth LE side: permission and adapter checks,
// scanning, and opening a transport to a scanned device. The real implementation sits on the
// platform's Bluetooth client; tests use a double.
class ConnectionBlePort {
 public:
  virtual ~ConnectionBlePort() = default;

  // A problem text, or none when scanning is allowed.
  virtual QCoro::Task<std::optional<QString>> ensureScanPermissions() = 0;
  // Completes with none once the adapter is on, or with a problem text; `onWaiting` receives
  // what it waits for meanwhile.
  virtual QCoro::Task<std::optional<QString>> waitAdapterReady(
      std::function<void(const QString&)> onWaiting) = 0;
  // Every update of the result list of the current scan.
  [[nodiscard]] virtual ListenerHandle subscribeScanResults(
      std::function<void(const std::vector<BleScanDevice>&)> onResults) = 0;
  // Starts a scan that stops by itself after 10 s; throws with the platform's text on failure.
  virtual QCoro::Task<void> startScan() = 0;
  virtual QCoro::Task<void> stopScan() = 0;
  // Opens a link to the device; throws TransportError on failure.
  virtual QCoro::Task<std::shared_ptr<ITransport>> connect(BleScanDevice device) = 0;
};

}  // namespace orbel
