/*
 * Simulates the engraver's BLE serial bridge for the host's central by serving a fixed GATT table,
 * forwarding writes into an EngraverSim and turning its output into notifications. Every delay
 * runs on the injected DeviceTimer. Coroutine waits are registered in waits_, so that a
 * disconnect, a dropped link or destruction ends them early. The shared alive_ flag tells resumed
 * coroutines whether the object still exists. Buffer fill drains lazily by elapsed time at each
 * write, which reproduces the slow module's overruns and the fast module's buffer-full refusals.
 */
#include "ble/sim_ble_peripheral.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

namespace orbel::sim {

namespace {

using std::chrono::milliseconds;

// 50 bytes per 20 ms gives 2.5 bytes per millisecond.
constexpr double kSlowBytesPerMs = 50.0 / 20.0;

BleCentralError lost() {
  return BleCentralError(BleFailure::other, QStringLiteral("link lost"));
}

}  // namespace

SimBlePeripheral::SimBlePeripheral(EngraverSim& engraver, std::shared_ptr<DeviceTimer> timer, Options options)
    : engraver_(engraver), timer_(std::move(timer)), options_(std::move(options)) {
  engraver_.setOutputSink([this](const QByteArray& bytes) { onEngraverOutput(bytes); });
}

SimBlePeripheral::~SimBlePeripheral() {
  *alive_ = false;
  engraver_.setOutputSink({});
  failPending();
}

void SimBlePeripheral::failPending() {
  // The list is swapped out first, so completions that resume coroutines cannot change it while it
  // is being walked.
  for (const DeviceCompletion<bool>& w : std::exchange(waits_, {})) w.complete(false);
}

QCoro::Task<bool> SimBlePeripheral::wait(milliseconds delay) {
  const std::shared_ptr<bool> alive = alive_;
  DeviceCompletion<bool> done;
  waits_.push_back(done);
  ListenerHandle handle = timer_->after(delay, [done] { done.complete(true); });
  const bool ok = co_await done;
  if (!*alive) co_return false;
  std::erase_if(waits_, [&](const DeviceCompletion<bool>& w) { return w.sameAs(done); });
  // Gives true only when the timer fired (failPending gives false) and the link is still up
  // afterwards.
  co_return ok&& up_;
}

QCoro::Task<void> SimBlePeripheral::pause(milliseconds delay) {
  // Awaited as a statement of its own: g++ 12 mishandles a co_await inside a condition.
  const bool ok = co_await wait(delay);
  if (!ok) throw lost();
}

QCoro::Task<void> SimBlePeripheral::connectDevice(milliseconds timeout) {
  const std::shared_ptr<bool> alive = alive_;
  Q_EMIT linkStateChanged(BleLinkState::connecting);
  if (options_.connectTimesOut) {
    // Because up_ is true, the wait gives true after the full timeout instead of failing, and only
    // then is the timeout thrown.
    up_ = true;  // lets the wait run its course
    co_await wait(timeout);
    if (!*alive) throw lost();
    up_ = false;
    throw BleCentralError(BleFailure::timeout, QStringLiteral("connection timed out"));
  }
  up_ = true;
  co_await pause(options_.connectLatency);
  // Each new connection starts again at the connect-time MTU with an empty buffer, and draining is
  // measured from now.
  mtu_ = options_.mtuAtConnect;
  fill_ = 0;
  filledAt_ = timer_->now();
  Q_EMIT linkStateChanged(BleLinkState::connected);
}

QCoro::Task<void> SimBlePeripheral::disconnectDevice() {
  // Disconnecting a link that is already down is a no-op and emits nothing.
  if (!up_) co_return;
  Q_EMIT linkStateChanged(BleLinkState::disconnecting);
  up_ = false;
  notifying_ = false;
  mtuReport_.reset();
  failPending();
  Q_EMIT linkStateChanged(BleLinkState::disconnected);
}

// Unlike disconnectDevice, this emits no disconnecting state and goes straight to disconnected.
void SimBlePeripheral::dropLink() {
  if (!up_) return;
  up_ = false;
  notifying_ = false;
  mtuReport_.reset();
  failPending();
  Q_EMIT linkStateChanged(BleLinkState::disconnected);
}

void SimBlePeripheral::requestMtu(int mtu) {
  if (!up_) throw lost();
  if (options_.mtuRequestFails)
    throw BleCentralError(BleFailure::other, QStringLiteral("MTU exchange not supported"));
  if (!options_.negotiatedMtu) return;
  // The reported MTU is the smaller of the request and the negotiated value: a request of 247
  // against 185 reports 185, 30 ms later.
  const int agreed = std::min(mtu, *options_.negotiatedMtu);
  mtuReport_ = timer_->after(milliseconds(30), [this, agreed] {
    mtu_ = agreed;
    Q_EMIT mtuChanged(agreed);
  });
}

QCoro::Task<std::vector<BleServiceInfo>> SimBlePeripheral::discoverServices() {
  co_await pause(milliseconds(20));
  std::vector<BleServiceInfo> services;
  // A Generic Access service holding device name 0x2A00, with property 0x02 (read), always comes
  // first.
  services.push_back({QBluetoothUuid(quint16(0x1800)), {{QBluetoothUuid(quint16(0x2A00)), 0x02}}});
  if (!options_.noDeviceInfo) {
    BleServiceInfo info{QBluetoothUuid(ble_gatt::kDeviceInfoService), {}};
    if (!options_.noModelCharacteristic)
      info.characteristics.push_back({QBluetoothUuid(ble_gatt::kModelNumber), 0x02});
    services.push_back(std::move(info));
  }
  if (!options_.noSerialService) {
    BleServiceInfo serial{QBluetoothUuid(ble_gatt::kSerialService), {}};
    if (!options_.noWriteCharacteristic)
      serial.characteristics.push_back(
          {QBluetoothUuid(ble_gatt::kWriteCharacteristic), options_.writeProperties});
    if (!options_.noNotifyCharacteristic)
      serial.characteristics.push_back({QBluetoothUuid(ble_gatt::kNotifyCharacteristic), 0x10});
    services.push_back(std::move(serial));
  }
  co_return services;
}

QCoro::Task<QByteArray> SimBlePeripheral::read(QBluetoothUuid service, QBluetoothUuid characteristic) {
  co_await pause(milliseconds(10));
  if (service != QBluetoothUuid(ble_gatt::kDeviceInfoService) || options_.noDeviceInfo ||
      characteristic != QBluetoothUuid(ble_gatt::kModelNumber) || options_.noModelCharacteristic) {
    throw BleCentralError(BleFailure::other, QStringLiteral("attribute not found"));
  }
  if (options_.modelReadFails) throw BleCentralError(BleFailure::other, QStringLiteral("read not permitted"));
  if (options_.model) co_return *options_.model;
  co_return options_.module == Module::fast ? QByteArray("TD5322A-V2") : QByteArray("JDY-23");
}

QCoro::Task<void> SimBlePeripheral::setNotify(QBluetoothUuid service, QBluetoothUuid characteristic,
                                              bool enabled) {
  co_await pause(milliseconds(10));
  if (service != QBluetoothUuid(ble_gatt::kSerialService) ||
      characteristic != QBluetoothUuid(ble_gatt::kNotifyCharacteristic) || options_.noNotifyCharacteristic) {
    throw BleCentralError(BleFailure::other, QStringLiteral("attribute not found"));
  }
  notifying_ = enabled;
}

int SimBlePeripheral::payloadLimit() const {
  // The fast limit follows the option values and not currentMtu: a negotiated MTU of 185 gives
  // 182, none gives 20, and realMtu overrides both.
  if (options_.realMtu > 0) return options_.realMtu - 3;
  if (options_.module == Module::slow) return 50;
  return std::max(options_.negotiatedMtu.value_or(23), 23) - 3;
}

void SimBlePeripheral::drainBuffers() {
  const milliseconds now = timer_->now();
  const double rate = options_.module == Module::slow ? kSlowBytesPerMs
                                                      : static_cast<double>(options_.radioCapacity) / 1000.0;
  // The buffer drains at the module's rate over the elapsed milliseconds; at 20000 B/s, 10 ms
  // removes 200 bytes, and the fill never goes below zero.
  fill_ = std::max(0.0, fill_ - rate * static_cast<double>((now - filledAt_).count()));
  filledAt_ = now;
}

QCoro::Task<void> SimBlePeripheral::write(QBluetoothUuid service, QBluetoothUuid characteristic,
                                          QByteArray value, BleWriteMode mode) {
  const std::shared_ptr<bool> alive = alive_;
  if (!up_) throw lost();
  if (service != QBluetoothUuid(ble_gatt::kSerialService) ||
      characteristic != QBluetoothUuid(ble_gatt::kWriteCharacteristic) || options_.noWriteCharacteristic) {
    throw BleCentralError(BleFailure::other, QStringLiteral("attribute not found"));
  }
  const bool command = mode == BleWriteMode::withoutResponse;
  const milliseconds latency = command ? options_.writeLatency : options_.writeWithResponseLatency;
  if (latency.count() > 0) co_await pause(latency);
  // The link may have dropped, or the object may have gone, during the latency pause.
  if (!*alive || !up_) throw lost();
  const int size = static_cast<int>(value.size());
  if (size > payloadLimit()) {
    ++refused_;
    throw BleCentralError(BleFailure::other, QStringLiteral("invalid attribute value length"));
  }
  drainBuffers();
  if (options_.module == Module::fast && command) {
    // Only write commands on a fast module are checked against the buffer; with the default 728
    // bytes and fill at 700, a 40-byte command is refused.
    if (options_.forcedBufferFull > 0 || fill_ + size > options_.radioBuffer) {
      if (options_.forcedBufferFull > 0) --options_.forcedBufferFull;
      ++bufferFull_;
      throw BleCentralError(BleFailure::bufferFull, QStringLiteral("write buffer full"));
    }
  }
  int accepted = size;
  if (options_.module == Module::slow) {
    // A slow module keeps what fits and loses the rest: with fill at 80 of 100, a 50-byte write
    // delivers 20 and counts 30 overruns.
    accepted = std::clamp(static_cast<int>(options_.slowBuffer - fill_), 0, size);
    overruns_ += size - accepted;
  }
  fill_ += accepted;
  writes_.push_back({timer_->now(), size});
  written_ += size;
  delivered_ += accepted;
  engraver_.write(QByteArrayView(value).first(accepted));
  // The drop happens after this write has been delivered, so the write that crosses the threshold
  // still reaches the engraver.
  if (options_.dropAfterBytes && written_ >= *options_.dropAfterBytes) dropLink();
}

void SimBlePeripheral::onEngraverOutput(const QByteArray& bytes) {
  if (!up_ || !notifying_) return;
  outbox_ += bytes;
  // Output is batched until the queued flush runs, so bursts from one event-loop turn share
  // packets.
  if (flushQueued_) return;
  flushQueued_ = true;
  QMetaObject::invokeMethod(this, &SimBlePeripheral::flushNotifications, Qt::QueuedConnection);
}

void SimBlePeripheral::flushNotifications() {
  flushQueued_ = false;
  // With a 182-byte limit, 400 pending bytes go out as 182, 182 and 36; the loop stops if the link
  // or notifications end mid-way.
  const int packet = options_.module == Module::slow ? 20 : payloadLimit();
  const QByteArray pending = std::exchange(outbox_, {});
  for (qsizetype at = 0; at < pending.size() && up_ && notifying_; at += packet) {
    Q_EMIT notified(QBluetoothUuid(ble_gatt::kNotifyCharacteristic), pending.mid(at, packet));
  }
}

}  // namespace orbel::sim
