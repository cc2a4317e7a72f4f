/*
 * Implements the Bluetooth LE port on Qt Bluetooth. Each startScan makes a new discovery agent.
 * Its discovered and updated signals feed onDiscovered, which keeps one entry per device
 * identifier in found_ and pushes the whole list to every listener. connect looks up the stored
 * platform info of the chosen identifier so the central gets everything the scan learned. The
 * shared alive_ flag lets listener handles that outlive the port do nothing.
 */
#include "features/device/connection_ble_port_qt.h"

#include <QBluetoothAddress>

#include "connection/transport/ble_adapter_qt.h"
#include "connection/transport/ble_adapter_ready.h"
#include "connection/transport/ble_central_qt.h"
#include "connection/transport/transport_error.h"

namespace orbel {

QtConnectionBlePort::QtConnectionBlePort() : QtConnectionBlePort(Options{}) {}

QtConnectionBlePort::QtConnectionBlePort(Options options) : options_(std::move(options)) {}

// The flag is cleared first so handles released later leave listeners_ alone. Disconnecting the
// agent before stopping it keeps a late discovery from calling into a port being destroyed.
QtConnectionBlePort::~QtConnectionBlePort() {
  *alive_ = false;
  if (agent_) {
    QObject::disconnect(agent_.get(), nullptr, this, nullptr);
    agent_->stop();
  }
}

QCoro::Task<std::optional<QString>> QtConnectionBlePort::ensureScanPermissions() {
  return ensureBleScanPermissions();
}

QCoro::Task<std::optional<QString>> QtConnectionBlePort::waitAdapterReady(
    std::function<void(const QString&)> onWaiting) {
  // Made on first use: start-up does not wait for the system's Bluetooth service.
  if (!options_.adapter) options_.adapter = std::make_shared<QtBleAdapter>();
  // Shared with the wait, so it outlives it even if this port goes first.
  std::shared_ptr<BleAdapter> adapter = options_.adapter;
  QCoro::Task<std::optional<QString>> waiting =
      BleAdapterReady::wait(*adapter, std::move(onWaiting), options_.timer);
  co_return co_await std::move(waiting);
}

ListenerHandle QtConnectionBlePort::subscribeScanResults(
    std::function<void(const std::vector<BleScanDevice>&)> onResults) {
  // Identifiers only grow, so an erased one is never reused. The ordered map calls listeners in
  // the order they subscribed.
  const int id = nextListener_++;
  listeners_.emplace(id, std::move(onResults));
  std::weak_ptr<bool> alive = alive_;
  return ListenerHandle([this, alive, id] {
    // The lock fails once the port is gone, and the flag is false from the destructor on, so
    // either way nothing is erased.
    if (const auto a = alive.lock(); a && *a) listeners_.erase(id);
  });
}

QString QtConnectionBlePort::idOf(const QBluetoothDeviceInfo& info) {
  // Linux and Windows name devices by address, Apple systems by an identifier of their own.
  if (!info.address().isNull()) return info.address().toString();
  return info.deviceUuid().toString(QUuid::WithoutBraces);
}

void QtConnectionBlePort::onDiscovered(const QBluetoothDeviceInfo& info) {
  // Classic-only devices are ignored; only low-energy entries reach the list.
  if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) return;
  const QString id = idOf(info);
  // An update replaces the entry in place, so the list keeps the order of first discovery. For
  // example, a device first seen without a name and later updated with one stays in the same
  // position with its new name.
  auto it = std::find_if(found_.begin(), found_.end(),
                         [&](const QBluetoothDeviceInfo& d) { return idOf(d) == id; });
  if (it != found_.end()) {
    *it = info;
  } else {
    found_.push_back(info);
  }
  publishResults();
}

void QtConnectionBlePort::publishResults() {
  std::vector<BleScanDevice> results;
  results.reserve(found_.size());
  // The name may be empty; BleScanDevice::displayName falls back to the identifier.
  for (const QBluetoothDeviceInfo& info : found_) results.push_back({info.name(), idOf(info)});
  // A listener may unsubscribe from inside its call.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) listener(results);
}

QCoro::Task<void> QtConnectionBlePort::startScan() {
  // The old agent is stopped before it is replaced. The new unique_ptr deletes it, and its signal
  // connections go with it.
  if (agent_) agent_->stop();
  found_.clear();
  agent_ = std::make_unique<QBluetoothDeviceDiscoveryAgent>();
  // kScanTime of 10 s becomes 10000 ms, after which the agent ends the scan by itself.
  agent_->setLowEnergyDiscoveryTimeout(static_cast<int>(std::chrono::milliseconds(kScanTime).count()));
  QObject::connect(agent_.get(), &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
                   &QtConnectionBlePort::onDiscovered);
  QObject::connect(
      agent_.get(), &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
      [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { onDiscovered(info); });
  agent_->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
  // A start failure shows up right after start(). The agent is dropped so stopScan and the
  // destructor find none. An empty platform text is replaced with a generic one.
  if (agent_->error() != QBluetoothDeviceDiscoveryAgent::NoError) {
    const QString text = agent_->errorString();
    agent_.reset();
    throw TransportError(text.isEmpty() ? QStringLiteral("Bluetooth scan failed") : text);
  }
  co_return;
}

QCoro::Task<void> QtConnectionBlePort::stopScan() {
  if (agent_) agent_->stop();
  co_return;
}

// The loop does not break, so the last match wins; onDiscovered already keeps identifiers unique.
QCoro::Task<std::shared_ptr<ITransport>> QtConnectionBlePort::connect(BleScanDevice device) {
  QBluetoothDeviceInfo info;
  for (const QBluetoothDeviceInfo& d : found_) {
    if (idOf(d) == device.id) info = d;
  }
  // When the device is not among the current results, a minimal low-energy info is built that
  // reads the identifier as an address and has no class-of-device bits.
  if (!info.isValid()) {
    info = QBluetoothDeviceInfo(QBluetoothAddress(device.id), device.name, 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
  }
  BleTransport::Options options;
  options.timer = options_.timer;
  // The factory copies the info, so later changes to found_ do not affect centrals made for this
  // transport.
  options.centralFactory = [info](const BlePeer&) -> std::unique_ptr<BleCentral> {
    return std::make_unique<QtBleCentral>(info);
  };
  // When transport->connect throws, the exception leaves this task and the transport is released;
  // otherwise it is shared with the caller.
  auto transport = std::make_shared<BleTransport>(std::move(options));
  // Argument and call stand alone: g++ 12 destroys twice a temporary of a co_await's full
  // expression when the awaited task fails.
  const BlePeer peer{device.name, device.id};
  QCoro::Task<void> connecting = transport->connect(peer);
  co_await std::move(connecting);
  co_return transport;
}

}  // namespace orbel
