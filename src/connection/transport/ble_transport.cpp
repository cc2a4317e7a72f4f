/*
 * Implements ITransport over a BleCentral. connect builds a central for the peer, opens the link
 * and finds the serial service's write and notify characteristics. It then enables notifications,
 * reads the module model, settles the MTU and picks the chunk size and write mode. Every
 * disconnect, mid-session link drop and destruction bumps epoch_; coroutines capture it before
 * suspending and treat a changed value as cancellation, while alive_ guards against the object
 * being destroyed. Notifications are forwarded as incoming and can enlarge the chunk. send queues
 * bytes and calls startDrain when no drain is running. A one-second timer turns bytesWritten_ into
 * speed_.
 */
#include "connection/transport/ble_transport.h"

#include <algorithm>

#include "connection/protocol/byte_utils.h"
#include "connection/transport/ble_connect_errors.h"
#include "connection/transport/logging_transport.h"
#include "connection/transport/transport_error.h"
#include "core/logging/app_logger.h"

namespace orbel {

namespace {

AppLogger& log() {
  return AppLogger::instance();
}

// A linear search by 16-bit Bluetooth-base UUID. The pointer it returns points into services and
// is valid only while that vector lives.
const BleServiceInfo* findService(const std::vector<BleServiceInfo>& services, quint16 id) {
  const QBluetoothUuid uuid(id);
  for (const BleServiceInfo& s : services) {
    if (s.uuid == uuid) return &s;
  }
  return nullptr;
}

const BleCharacteristicInfo* findCharacteristic(const BleServiceInfo& service, quint16 id) {
  const QBluetoothUuid uuid(id);
  for (const BleCharacteristicInfo& c : service.characteristics) {
    if (c.uuid == uuid) return &c;
  }
  return nullptr;
}

QString uuidText(const QBluetoothUuid& uuid) {
  return uuid.toString(QUuid::WithoutBraces);
}

}  // namespace

BleTransport::BleTransport(Options options, QObject* parent)
    : ITransport(parent),
      options_(std::move(options)),
      timer_(options_.timer ? options_.timer : std::make_shared<QtDeviceTimer>()) {}

// Clearing alive_ and bumping epoch_ make every suspended coroutine of this object give up when it
// resumes. Resetting speedTimer_ releases the one-second tick that captures this.
BleTransport::~BleTransport() {
  *alive_ = false;
  ++epoch_;
  speedTimer_.reset();
  wakeWaits();
  QObject::disconnect(linkWatch_);
  QObject::disconnect(notifyWatch_);
  QObject::disconnect(mtuWatch_);
}

BleTransport* BleTransport::of(ITransport* transport) {
  // Recurses through any number of logging wrappers. It returns null when the innermost transport
  // is not a BleTransport.
  if (auto* logging = dynamic_cast<LoggingTransport*>(transport)) return of(&logging->inner());
  return dynamic_cast<BleTransport*>(transport);
}

void BleTransport::setState(TransportState state) {
  // stateChanges fires only on an actual change, so repeated calls with the same state are silent.
  if (state == state_) return;
  state_ = state;
  Q_EMIT stateChanges(state);
}

std::chrono::milliseconds BleTransport::pacingHint() const {
  // Slow modules get a zero pacing hint; otherwise pacingLevel_ indexes kPacingStepsMs.
  if (slowModule_) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds(kPacingStepsMs[static_cast<std::size_t>(pacingLevel_)]);
}

BleLinkParams BleTransport::link() const {
  return BleLinkParams{mtu_, writeWithoutResponse_, slowModule_, moduleModel_, perPacketMs_, speed_};
}

BleWriteMode BleTransport::writeMode() const {
  return writeWithoutResponse_ ? BleWriteMode::withoutResponse : BleWriteMode::withResponse;
}

// Returns every per-link value to its starting point, so nothing measured on the previous device
// carries into the next connection.
void BleTransport::resetLink() {
  writeChar_.reset();
  notifyChar_.reset();
  slowModule_ = false;
  moduleModel_.reset();
  mtu_ = kDefaultMtu;
  chunk_ = kMinChunk;
  writeWithoutResponse_ = false;
  perPacketMs_ = 0.0;
  perPacketKnown_ = false;
  bytesWritten_ = 0;
  bytesAtTick_ = 0;
  lastTick_.reset();
  speed_ = 0.0;
  retryStep_ = 0;
  waitedMs_ = 0;
  pacingLevel_ = 0;
  cleanSlices_ = 0;
  chunkCap_.reset();
  largestNotify_ = 0;
  clearQueue();
}

void BleTransport::clearQueue() {
  queue_.clear();
  pendingBytes_ = 0;
}

QCoro::Task<void> BleTransport::connect(BlePeer device) {
  // Any previous link is closed first. That disconnect also bumps epoch_, so the epoch taken next
  // belongs to this attempt alone.
  co_await disconnect();
  const std::shared_ptr<bool> alive = alive_;
  const std::uint64_t epoch = ++epoch_;
  resetLink();
  radioDropped_ = false;
  setState(TransportState::connecting);
  log().info(QStringLiteral("[BLE] 连接设备: ") + device.name + QStringLiteral(" (") + device.id +
             QStringLiteral(")"));
  // Failures are caught rather than propagated, so the checks below can decide whether this
  // attempt still owns the state before anything is logged or set.
  std::optional<QString> failure;
  BleFailure kind = BleFailure::other;
  try {
    co_await establish(device);
  } catch (const BleCentralError& e) {
    failure = e.message();
    kind = e.failure();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // When destroyed mid-connect, only the generic text is thrown and no member is touched.
  if (!*alive) throw TransportError(bleConnectErrorText(BleFailure::other, QString()));
  if (epoch != epoch_) {
    // A disconnect came in meanwhile; whatever it left stands.
    throw TransportError(bleConnectErrorText(BleFailure::other, failure.value_or(QString())));
  }
  // Only a failure that still belongs to this attempt stops the speed timer, sets the error state
  // and turns the central's kind and text into user text.
  if (failure) {
    log().error(QStringLiteral("[BLE] 连接失败"), *failure);
    speedTimer_.reset();
    setState(TransportState::error);
    throw TransportError(bleConnectErrorText(kind, *failure));
  }
  setState(TransportState::connected);
  log().info(QStringLiteral("[BLE] 连接完成，设备就绪"));
}

QCoro::Task<void> BleTransport::establish(const BlePeer& device) {
  const std::shared_ptr<bool> alive = alive_;
  const std::uint64_t epoch = epoch_;
  // Runs after each await. It throws a cancellation if the transport was destroyed, a disconnect
  // or newer connect bumped epoch_, or the central is gone. It throws link lost if onLinkState saw
  // the radio drop during the sequence.
  const auto stillOurs = [this, alive, epoch] {
    if (!*alive || epoch != epoch_ || !central_)
      throw BleCentralError(BleFailure::other, QStringLiteral("connection cancelled"));
    if (radioDropped_) throw BleCentralError(BleFailure::other, QStringLiteral("link lost while connecting"));
  };
  if (!options_.centralFactory)
    throw BleCentralError(BleFailure::other, QStringLiteral("no Bluetooth client"));
  // Both a missing factory and a factory that returns null end the attempt with the same error.
  central_ = options_.centralFactory(device);
  if (!central_) throw BleCentralError(BleFailure::other, QStringLiteral("no Bluetooth client"));
  linkWatch_ =
      QObject::connect(central_.get(), &BleCentral::linkStateChanged, this, &BleTransport::onLinkState);

  BleCentral* central = central_.get();
  co_await central->connectDevice(options_.connectTimeout);
  stillOurs();
  // The MTU right after connecting is only a starting value; negotiateMtu replaces it.
  mtu_ = central_->currentMtu();
  log().info(QStringLiteral("[BLE] 已连接, mtuNow=") + QString::number(mtu_));

  log().info(QStringLiteral("[BLE] 发现服务..."));
  const std::vector<BleServiceInfo> services = co_await central->discoverServices();
  stillOurs();
  log().info(QStringLiteral("[BLE] 发现 ") + QString::number(services.size()) + QStringLiteral(" 个服务:"));
  if (log().isEnabled(LogLevel::debug)) {
    for (const BleServiceInfo& s : services) {
      log().debug(QStringLiteral("[BLE]   服务 ") + uuidText(s.uuid) + QStringLiteral(" (短=") +
                  bleShortId(s.uuid) + QStringLiteral(") -> ") + QString::number(s.characteristics.size()) +
                  QStringLiteral(" 特征"));
      for (const BleCharacteristicInfo& c : s.characteristics) {
        log().debug(QStringLiteral("[BLE]     特征 ") + uuidText(c.uuid) + QStringLiteral(" (短=") +
                    bleShortId(c.uuid) + QStringLiteral(") props=") + blePropertiesText(c.properties));
      }
    }
  }

  // The serial service and both of its characteristics are required. Each missing one fails the
  // connection with a message that names its identifier.
  const BleServiceInfo* serial = findService(services, ble_gatt::kSerialService);
  if (!serial) {
    throw BleCentralError(BleFailure::other, QStringLiteral("未找到透传服务 FFE5 (共 ") +
                                                 QString::number(services.size()) +
                                                 QStringLiteral(" 个服务)"));
  }
  log().info(QStringLiteral("[BLE] 找到透传服务 ") + uuidText(serial->uuid));
  const BleCharacteristicInfo* write = findCharacteristic(*serial, ble_gatt::kWriteCharacteristic);
  if (!write) throw BleCentralError(BleFailure::other, QStringLiteral("未找到写特征 FFE9"));
  log().info(QStringLiteral("[BLE] 找到写特征 ") + uuidText(write->uuid) + QStringLiteral(" props=") +
             blePropertiesText(write->properties));
  const BleCharacteristicInfo* notify = findCharacteristic(*serial, ble_gatt::kNotifyCharacteristic);
  if (!notify) throw BleCentralError(BleFailure::other, QStringLiteral("未找到 Notify 特征 FFEA"));
  log().info(QStringLiteral("[BLE] 找到 Notify 特征 ") + uuidText(notify->uuid));
  writeChar_ = Characteristic{serial->uuid, *write};
  notifyChar_ = Characteristic{serial->uuid, *notify};

  log().info(QStringLiteral("[BLE] 设置 notify..."));
  // The notified watch is connected before notifications are enabled, so the first notification is
  // not missed.
  notifyWatch_ = QObject::connect(central, &BleCentral::notified, this, &BleTransport::onNotified);
  co_await central->setNotify(serial->uuid, notify->uuid, true);
  stillOurs();
  log().info(QStringLiteral("[BLE] notify 已启用"));

  // Module kind and MTU must both be known before applyWriteStrategy, which reads slowModule_ and
  // mtu_.
  co_await detectModuleKind(services);
  stillOurs();
  co_await negotiateMtu();
  stillOurs();
  // The connection interval cannot be requested on any platform: nothing to do here.
  applyWriteStrategy();
  logLinkParams();
  // The speed baseline starts at the moment the link is ready.
  lastTick_ = timer_->now();
  bytesAtTick_ = bytesWritten_;
  scheduleSpeedTick();
}

// A missing device information service, a missing model characteristic or a failed read makes the
// module count as slow instead of failing the connection.
QCoro::Task<void> BleTransport::detectModuleKind(const std::vector<BleServiceInfo>& services) {
  const std::shared_ptr<bool> alive = alive_;
  std::optional<QString> failure;
  QByteArray value;
  try {
    const BleServiceInfo* info = findService(services, ble_gatt::kDeviceInfoService);
    if (!info) throw BleCentralError(BleFailure::other, QStringLiteral("未找到设备信息服务 180A"));
    if (!findCharacteristic(*info, ble_gatt::kModelNumber))
      throw BleCentralError(BleFailure::other, QStringLiteral("未找到型号特征 2A24"));
    BleCentral* central = central_.get();
    value = co_await central->read(info->uuid, QBluetoothUuid(ble_gatt::kModelNumber));
  } catch (const BleCentralError& e) {
    failure = e.message();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!*alive) co_return;
  if (failure) {
    log().warning(QStringLiteral("[BLE] 读 2A24 判定失败，按慢蓝牙处理: ") + *failure);
    slowModule_ = true;
    co_return;
  }
  const QString text = QString::fromLatin1(value).trimmed();
  if (!text.isEmpty()) moduleModel_ = text;
  log().info(QStringLiteral("[BLE] 读 2A24 model=\"") + text + QStringLiteral("\" hex=") + toHex(value));
  // Only a model text containing the expected identifier, compared case-insensitively, marks a
  // fast module. An empty or unreadable model counts as slow.
  slowModule_ = !text.toUpper().contains(QLatin1String("TD5322A"));
}

QCoro::Task<void> BleTransport::negotiateMtu() {
  const std::shared_ptr<bool> alive = alive_;
  DeviceCompletion<int> reported;
  QObject::disconnect(mtuWatch_);
  // The watch is connected before requestMtu, so an answer emitted at any point after the request
  // is caught.
  mtuWatch_ = QObject::connect(central_.get(), &BleCentral::mtuChanged, this,
                               [reported](int mtu) { reported.complete(mtu); });
  std::optional<QString> requestFailure;
  try {
    central_->requestMtu(kRequestedMtu);
  } catch (const BleCentralError& e) {
    requestFailure = e.message();
  } catch (const std::exception& e) {
    requestFailure = QString::fromUtf8(e.what());
  }
  // When the request cannot be made, the MTU in force is used as it is.
  if (requestFailure) {
    QObject::disconnect(mtuWatch_);
    mtu_ = central_->currentMtu();
    log().warning(QStringLiteral("[BLE] MTU 协商失败，退回 mtuNow=") + QString::number(mtu_) +
                  QStringLiteral(": ") + *requestFailure);
  } else {
    // mtuWait_ lets onLinkState end this wait early with 0 when the link drops.
    mtuWait_ = reported;
    // Without an answer within options_.mtuWait, the wait completes with 0, which the floor below
    // turns into 23.
    ListenerHandle deadline = timer_->after(options_.mtuWait, [reported] { reported.complete(0); });
    const int value = co_await reported;
    if (!*alive) co_return;
    mtuWait_.reset();
    QObject::disconnect(mtuWatch_);
    mtu_ = value;
  }
  // The MTU never goes below the default; a timeout's 0, for example, becomes 23.
  if (mtu_ < kDefaultMtu) mtu_ = kDefaultMtu;
}

void BleTransport::applyWriteStrategy() {
  // writeChar_ must already be set; establish does this before calling.
  const bool withoutResponse = writeChar_->info.has(BleProperty::writeWithoutResponse);
  const bool withResponse = writeChar_->info.has(BleProperty::write);
  if (slowModule_) {
    // Slow modules write without response when that is offered, and also when neither write
    // property is offered. The chunk is kSlowChunk at the default MTU; otherwise it is the MTU
    // minus the 3-byte ATT header, clamped to kMinChunk..kSlowChunk.
    writeWithoutResponse_ = withoutResponse || !withResponse;
    chunk_ = mtu_ <= kDefaultMtu ? kSlowChunk : std::clamp(mtu_ - 3, kMinChunk, kSlowChunk);
    return;
  }
  writeWithoutResponse_ = withoutResponse;
  // Fast modules take the MTU minus 3, at least kMinChunk, so an MTU of 247 gives 244. At the
  // default MTU the chunk is raised to kFastChunkAtDefaultMtu, and a notification already larger
  // than the chunk raises it to that size.
  chunk_ = std::max(mtu_ - 3, kMinChunk);
  if (mtu_ <= kDefaultMtu && chunk_ < kFastChunkAtDefaultMtu) chunk_ = kFastChunkAtDefaultMtu;
  if (largestNotify_ > chunk_) chunk_ = largestNotify_;
}

void BleTransport::logLinkParams() const {
  log().info(QStringLiteral("[BLE] ──── 链路参数 ────"));
  log().info(
      QStringLiteral("[BLE] 模块=") + moduleModel_.value_or(QStringLiteral("未知")) + QStringLiteral(" → ") +
      (slowModule_ ? QStringLiteral("慢蓝牙(固件限 50B/20ms，天花板 ~2.5KB/s)") : QStringLiteral("快蓝牙")));
  log().info(QStringLiteral("[BLE] MTU=") + QString::number(mtu_) + QStringLiteral(" → 分片 ") +
             QString::number(chunk_) + QStringLiteral(" 字节/包"));
  log().info(QStringLiteral("[BLE] 写入方式=") +
             (writeWithoutResponse_
                  ? QStringLiteral("无响应写")
                  : QStringLiteral("有响应写") + QStringLiteral("（每个连接间隔只能一包，慢）")) +
             QStringLiteral(" 特征 props=") + blePropertiesText(writeChar_->info.properties));
  log().info(QStringLiteral("[BLE] 连接间隔=当前平台无法调整，由系统与设备固件商定"));
  log().info(QStringLiteral("[BLE] 注意：连接间隔各平台都不外露，真实值看下面的") +
             QStringLiteral("\"每包耗时\"") + QStringLiteral("（有响应写时它就约等于一个连接间隔）"));
}

void BleTransport::scheduleSpeedTick() {
  // Each tick divides the bytes written since the last tick by the elapsed time, so 5000 bytes
  // over 1.25 s gives 4000 B/s. It then re-arms itself, replacing speedTimer_, so one tick stays
  // scheduled.
  speedTimer_ = timer_->after(std::chrono::seconds(1), [this] {
    const std::chrono::milliseconds now = timer_->now();
    if (lastTick_) {
      const double seconds = std::chrono::duration<double>(now - *lastTick_).count();
      // A zero elapsed time keeps the previous speed rather than dividing by zero.
      if (seconds > 0) speed_ = static_cast<double>(bytesWritten_ - bytesAtTick_) / seconds;
    }
    bytesAtTick_ = bytesWritten_;
    lastTick_ = now;
    scheduleSpeedTick();
  });
}

void BleTransport::onLinkState(BleLinkState linkState) {
  log().debug(QStringLiteral("[BLE] 连接状态变化: ") + toString(linkState));
  // Only a drop matters, and not one that disconnect started itself.
  if (linkState != BleLinkState::disconnected || state_ == TransportState::disconnecting) return;
  if (state_ != TransportState::connected) {
    // Dropped while connecting: the connection sequence fails at its next step, through the
    // usual failure path (log, state error, user text).
    radioDropped_ = true;
    // Ends a pending MTU wait at once with 0, so the connect sequence reaches stillOurs and fails
    // as link lost.
    if (mtuWait_) std::exchange(mtuWait_, std::nullopt)->complete(0);
    setState(TransportState::disconnected);
    return;
  }
  // The radio dropped the link: nothing queued can reach the device any more.
  ++epoch_;
  draining_ = false;
  speedTimer_.reset();
  clearQueue();
  wakeWaits();
  setState(TransportState::disconnected);
}

void BleTransport::onNotified(const QBluetoothUuid& characteristic, const QByteArray& value) {
  // Notifications from any characteristic other than the notify one are dropped.
  if (!notifyChar_ || characteristic != notifyChar_->info.uuid) return;
  if (log().isEnabled(LogLevel::debug)) log().debug(QStringLiteral("[BLE] RX notify ") + toHex(value));
  const int n = static_cast<int>(value.size());
  if (n > largestNotify_) {
    largestNotify_ = n;
    const int old = chunk_;
    // A notification longer than the chunk shows the real MTU is at least its size plus 3, so a
    // 100-byte notification lifts a 20-byte chunk to 100. Slow modules, and a chunkCap_ below the
    // size, keep the chunk as it is.
    if (!slowModule_ && chunk_ < n && !(chunkCap_ && *chunkCap_ < n)) chunk_ = n;
    if (chunk_ != old) {
      log().info(QStringLiteral("[BLE] 按设备回包推断分片：") + QString::number(old) + QStringLiteral(" → ") +
                 QString::number(chunk_) + QStringLiteral(" 字节（上报 MTU=") + QString::number(mtu_) +
                 QStringLiteral(" 不可信，实际至少 ") + QString::number(n + 3) + QStringLiteral("）"));
    }
  }
  Q_EMIT incoming(QByteArray(value));
}

void BleTransport::send(const QByteArray& bytes) {
  // Sending requires a connected link with a write characteristic; empty input returns without
  // queuing.
  if (!writeChar_ || state_ != TransportState::connected) throw TransportError(QStringLiteral("BLE 未连接"));
  if (bytes.isEmpty()) return;
  queue_.push_back(bytes);
  pendingBytes_ += bytes.size();
  // When a drain is already running, the bytes just wait in queue_.
  if (!draining_) startDrain();
}

QCoro::Task<void> BleTransport::disconnect() {
  // The disconnecting state makes onLinkState ignore the drop that this causes.
  setState(TransportState::disconnecting);
  ++epoch_;
  draining_ = false;
  speedTimer_.reset();
  QObject::disconnect(linkWatch_);
  QObject::disconnect(notifyWatch_);
  QObject::disconnect(mtuWatch_);
  wakeWaits();
  writeChar_.reset();
  notifyChar_.reset();
  clearQueue();
  // The central is moved out so central_ is empty at once, and stillOurs in a running connect
  // treats that as cancellation.
  if (std::unique_ptr<BleCentral> central = std::move(central_)) {
    const std::shared_ptr<bool> alive = alive_;
    try {
      co_await central->disconnectDevice();
    } catch (...) {
      // Ignored: the link is being dropped anyway.
    }
    // If the object was destroyed during the await, the state is left untouched.
    if (!*alive) co_return;
  }
  setState(TransportState::disconnected);
}

}  // namespace orbel
