#pragma once

#include <QByteArray>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "connection/device/device_completion.h"
#include "connection/device/device_timer.h"
#include "connection/transport/ble_central.h"
#include "sim/engraver_sim.h"

namespace orbel::sim {

// The engraver's Bluetooth LE serial bridge, as the host's central sees it: service FFE5 (write
// FFE9, notify FFEA) in front of an EngraverSim, and Device Information (model string 2A24).
//
// - A slow module takes about 50 bytes per 20 ms: its receive buffer empties into the engraver
//   at 2.5 bytes/ms, and bytes that do not fit are lost (counted as overruns).
// - A fast module carries `radioCapacity` bytes/s; its write buffer holds `radioBuffer` bytes,
//   and a write command that does not fit is refused as buffer-full. It refuses any slice above
//   its real MTU - 3, and notifies in packets of that size, which reveals the real MTU.
//
// Its time is the given timer's (a SimBleClock in tests), so waits and rates are simulated.
class SimBlePeripheral : public BleCentral {
  Q_OBJECT

 public:
  enum class Module { slow, fast };

  struct Options {
    Module module = Module::fast;
    // The 2A24 value; none: the module's usual text (TD5322A-V2 fast, JDY-23 slow).
    std::optional<QByteArray> model;
    // The MTU at connection, and what an MTU request gets reported (none: no report comes).
    int mtuAtConnect = 23;
    std::optional<int> negotiatedMtu = 185;
    bool mtuRequestFails = false;
    // The largest ATT payload + 3 the module really takes; 0: the negotiated MTU, or 53 for a
    // slow module.
    int realMtu = 0;
    std::int64_t radioCapacity = 20'000;  // bytes per second (fast)
    int radioBuffer = 4 * 182;            // bytes (fast)
    int slowBuffer = 100;                 // bytes (slow)
    std::chrono::milliseconds writeLatency{0};
    std::chrono::milliseconds writeWithResponseLatency{15};
    std::chrono::milliseconds connectLatency{40};
    // Gaps to leave in the table.
    bool noSerialService = false;
    bool noWriteCharacteristic = false;
    bool noNotifyCharacteristic = false;
    bool noDeviceInfo = false;
    bool noModelCharacteristic = false;
    bool modelReadFails = false;
    int writeProperties =
        static_cast<int>(BleProperty::writeWithoutResponse) | static_cast<int>(BleProperty::write);
    // The radio never answers the connection request.
    bool connectTimesOut = false;
    // The next write commands refused as buffer-full whatever the load.
    int forcedBufferFull = 0;
    // The radio drops the link once this many bytes have been written.
    std::optional<std::int64_t> dropAfterBytes;
  };

  struct Write {
    std::chrono::milliseconds at;
    int size;
  };

  SimBlePeripheral(EngraverSim& engraver, std::shared_ptr<DeviceTimer> timer, Options options);
  ~SimBlePeripheral() override;

  QCoro::Task<void> connectDevice(std::chrono::milliseconds timeout) override;
  QCoro::Task<void> disconnectDevice() override;
  int currentMtu() const override { return mtu_; }
  void requestMtu(int mtu) override;
  QCoro::Task<std::vector<BleServiceInfo>> discoverServices() override;
  QCoro::Task<QByteArray> read(QBluetoothUuid service, QBluetoothUuid characteristic) override;
  QCoro::Task<void> write(QBluetoothUuid service, QBluetoothUuid characteristic, QByteArray value,
                          BleWriteMode mode) override;
  QCoro::Task<void> setNotify(QBluetoothUuid service, QBluetoothUuid characteristic, bool enabled) override;

  // The radio drops the link now.
  void dropLink();

  Options& options() { return options_; }
  const std::vector<Write>& writes() const { return writes_; }
  int bufferFullReports() const { return bufferFull_; }
  int refusedWrites() const { return refused_; }
  std::int64_t overruns() const { return overruns_; }
  std::int64_t bytesDelivered() const { return delivered_; }
  bool linkUp() const { return up_; }

 private:
  int payloadLimit() const;
  void drainBuffers();
  void onEngraverOutput(const QByteArray& bytes);
  void flushNotifications();
  QCoro::Task<bool> wait(std::chrono::milliseconds delay);
  // Waits; throws when the link goes meanwhile.
  QCoro::Task<void> pause(std::chrono::milliseconds delay);
  void failPending();

  EngraverSim& engraver_;
  std::shared_ptr<DeviceTimer> timer_;
  Options options_;
  bool up_ = false;
  bool notifying_ = false;
  int mtu_ = 23;
  double fill_ = 0;  // bytes in the module's buffer
  std::chrono::milliseconds filledAt_{0};
  std::vector<Write> writes_;
  int bufferFull_ = 0;
  int refused_ = 0;
  std::int64_t overruns_ = 0;
  std::int64_t delivered_ = 0;
  std::int64_t written_ = 0;
  QByteArray outbox_;
  bool flushQueued_ = false;
  ListenerHandle mtuReport_;
  std::vector<DeviceCompletion<bool>> waits_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orbel::sim
