#pragma once

#include <QBluetoothDeviceInfo>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <map>
#include <memory>

#include "connection/device/device_completion.h"
#include "connection/transport/ble_central.h"
#include "core/state/cubit.h"

namespace orbel {

// The Bluetooth LE central on Qt Bluetooth (BlueZ on Linux) for one remote device.
//
// Qt runs the MTU exchange by itself once connected and offers no request of its own:
// requestMtu reports the MTU already agreed, or the next one the stack announces.
//
// A full radio write buffer: Qt has no dedicated code. A write without response that the stack
// cannot hand to the radio comes back as QLowEnergyService::CharacteristicWriteError (for
// a write command nothing else can fail it once the link is up), so that error on a write
// without response is reported as BleFailure::bufferFull; the transport retries it as
// congestion. Every other error is BleFailure::other.
class QtBleCentral : public BleCentral {
  Q_OBJECT

 public:
  explicit QtBleCentral(QBluetoothDeviceInfo device, QObject* parent = nullptr);
  ~QtBleCentral() override;

  QCoro::Task<void> connectDevice(std::chrono::milliseconds timeout) override;
  QCoro::Task<void> disconnectDevice() override;
  int currentMtu() const override;
  void requestMtu(int mtu) override;
  QCoro::Task<std::vector<BleServiceInfo>> discoverServices() override;
  QCoro::Task<QByteArray> read(QBluetoothUuid service, QBluetoothUuid characteristic) override;
  QCoro::Task<void> write(QBluetoothUuid service, QBluetoothUuid characteristic, QByteArray value,
                          BleWriteMode mode) override;
  QCoro::Task<void> setNotify(QBluetoothUuid service, QBluetoothUuid characteristic, bool enabled) override;

 private:
  QLowEnergyService* service(const QBluetoothUuid& uuid) const;
  QLowEnergyCharacteristic characteristic(const QBluetoothUuid& service, const QBluetoothUuid& uuid) const;
  // Fails every operation in progress: the link is gone.
  void failPending(const QString& message);
  // Registers an operation's failure path; the handle withdraws it.
  ListenerHandle track(std::function<void(const QString&)> fail);

  QBluetoothDeviceInfo device_;
  std::unique_ptr<QLowEnergyController> controller_;
  std::map<QBluetoothUuid, std::unique_ptr<QLowEnergyService>> services_;
  // Operations in progress, by ticket: each fails with the given text when the link goes.
  std::map<int, std::function<void(const QString&)>> pending_;
  int nextTicket_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orbel
