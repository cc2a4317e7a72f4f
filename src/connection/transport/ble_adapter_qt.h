#pragma once

#include <QBluetoothLocalDevice>
#include <memory>

#include "connection/transport/ble_adapter.h"

namespace orbel {

// The adapter state stream of the machine's default Bluetooth adapter. Without an adapter the
// state is `unavailable` from the start.
class QtBleAdapter : public BleAdapter {
  Q_OBJECT

 public:
  explicit QtBleAdapter(QObject* parent = nullptr);
  ~QtBleAdapter() override;

  std::optional<BleAdapterState> current() const override;
  bool present() const;

 private:
  std::unique_ptr<QBluetoothLocalDevice> device_;
};

}  // namespace orbel
