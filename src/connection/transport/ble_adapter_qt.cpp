/*
 * Adapts the platform's local Bluetooth device to the BleAdapter stream. Host-mode changes are
 * emitted as stateChanged and device errors as failed, carrying the numeric error code. current
 * reads the host mode on demand. The adapter owns the device through device_ for its whole
 * lifetime.
 */
#include "connection/transport/ble_adapter_qt.h"

namespace orbel {

namespace {

BleAdapterState fromHostMode(QBluetoothLocalDevice::HostMode mode) {
  // Only powered-off maps to off and every other host mode reads as on; turningOn, turningOff and
  // unauthorized are never produced here.
  return mode == QBluetoothLocalDevice::HostPoweredOff ? BleAdapterState::off : BleAdapterState::on;
}

}  // namespace

QtBleAdapter::QtBleAdapter(QObject* parent)
    : BleAdapter(parent), device_(std::make_unique<QBluetoothLocalDevice>()) {
  // Both connections use the adapter as their context, so they end when the adapter is destroyed.
  QObject::connect(device_.get(), &QBluetoothLocalDevice::hostModeStateChanged, this,
                   [this](QBluetoothLocalDevice::HostMode mode) { Q_EMIT stateChanged(fromHostMode(mode)); });
  QObject::connect(device_.get(), &QBluetoothLocalDevice::errorOccurred, this,
                   [this](QBluetoothLocalDevice::Error error) {
                     Q_EMIT failed(QStringLiteral("local device error %1").arg(static_cast<int>(error)));
                   });
}

QtBleAdapter::~QtBleAdapter() = default;

bool QtBleAdapter::present() const {
  return device_->isValid();
}

std::optional<BleAdapterState> QtBleAdapter::current() const {
  // An invalid device answers unavailable, so this implementation never returns none.
  if (!present()) return BleAdapterState::unavailable;
  return fromHostMode(device_->hostMode());
}

}  // namespace orbel
