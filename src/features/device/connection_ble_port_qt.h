#pragma once

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <map>
#include <memory>

#include "connection/transport/ble_adapter.h"
#include "connection/transport/ble_transport.h"
#include "features/device/connection_ble_port.h"

namespace orbel {

// The connection holder's Bluetooth LE side on Qt Bluetooth: the adapter wait, a 10 s
// low-energy scan through the discovery agent, and a BleTransport per connection.
class QtConnectionBlePort : public QObject, public ConnectionBlePort {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kScanTime{10};

  struct Options {
    // The machine's default adapter when none.
    std::shared_ptr<BleAdapter> adapter;
    std::shared_ptr<DeviceTimer> timer;
  };

  QtConnectionBlePort();
  explicit QtConnectionBlePort(Options options);
  ~QtConnectionBlePort() override;

  QCoro::Task<std::optional<QString>> ensureScanPermissions() override;
  QCoro::Task<std::optional<QString>> waitAdapterReady(
      std::function<void(const QString&)> onWaiting) override;
  ListenerHandle subscribeScanResults(
      std::function<void(const std::vector<BleScanDevice>&)> onResults) override;
  QCoro::Task<void> startScan() override;
  QCoro::Task<void> stopScan() override;
  QCoro::Task<std::shared_ptr<ITransport>> connect(BleScanDevice device) override;

 private:
  void onDiscovered(const QBluetoothDeviceInfo& info);
  void publishResults();
  static QString idOf(const QBluetoothDeviceInfo& info);

  Options options_;
  std::unique_ptr<QBluetoothDeviceDiscoveryAgent> agent_;
  // Every device of the current scan, in the order found; kept to open a central on it later.
  std::vector<QBluetoothDeviceInfo> found_;
  std::map<int, std::function<void(const std::vector<BleScanDevice>&)>> listeners_;
  int nextListener_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orbel
