/*
 * Keeps the state of at most one device connection. Each connect method records the target and a
 * retry closure, builds an opener and hands it to connectWith. connectWith cleans up, publishes
 * connecting, opens the transport, wraps it in a logging session, identifies and initialises the
 * device, and publishes either connected or a mapped error. The attempt_ counter and closed_ are
 * checked after every await, so a superseded or closed attempt publishes nothing. Link loss
 * arrives through a Qt connection to the session transport's state changes, and the scan and
 * firmware flows share session_, lastTarget_ and retry_.
 */
#include "features/device/connection_cubit.h"

#include "connection/device/device_errors.h"
#include "connection/transport/logging_transport.h"
#include "connection/transport/serial_errors.h"
#include "connection/transport/transport_error.h"
#include "core/logging/app_logger.h"

namespace orbel {

namespace {

// The failure is rethrown so it can be sorted by type, and any other exception, including a
// transport error, becomes the transport kind with its text. Worked example: an unknown response
// with code 255 gives the message "0xff".
DeviceError deviceErrorFor(const std::exception_ptr& failure, const std::optional<QString>& target) {
  DeviceError error;
  error.target = target;
  try {
    std::rethrow_exception(failure);
  } catch (const DeviceNoResponseError&) {
    error.kind = DeviceErrorKind::noResponse;
  } catch (const DeviceUnsupportedError& e) {
    error.kind = DeviceErrorKind::unsupported;
    error.code = e.code();
  } catch (const DeviceUnknownResponseError& e) {
    error.kind = DeviceErrorKind::unknownResponse;
    error.message = QStringLiteral("0x") + QString::number(e.code(), 16);
  } catch (const SwitchGrblFailedError&) {
    error.kind = DeviceErrorKind::switchGrblFailed;
  } catch (...) {
    error.kind = DeviceErrorKind::transport;
    error.message = errorText(failure);
  }
  return error;
}

// The scan failure as the user reads it.
QString friendlyScanError(const QString& text) {
  // Matches fragments of the platform's English text and returns a localised hint in their place;
  // any other text passes through unchanged.
  if (text.contains(QLatin1String("required to scan devices")) ||
      text.contains(QLatin1String("required for new connection"))) {
    return QStringLiteral("缺少蓝牙扫描/定位权限，请允许权限后重试。");
  }
  if (text.contains(QLatin1String("Bluetooth must be turned on")))
    return QStringLiteral("请先打开手机蓝牙后再扫描。");
  return text;
}

bool isRuvaDevice(const BleScanDevice& device) {
  // Upper-casing the name makes the match case-insensitive. A device with an empty name never
  // matches.
  return device.name.toUpper().contains(QLatin1String("RUVA"));
}

}  // namespace

ConnectionCubit::ConnectionCubit() : ConnectionCubit(Options{}) {}

ConnectionCubit::ConnectionCubit(Options options)
    : Cubit<DeviceConnectionState>(DeviceConnectionState{}), options_(std::move(options)) {}

// Dropping the link watch here stops a late state change from reaching onLinkLost while the cubit
// is torn down.
ConnectionCubit::~ConnectionCubit() {
  QObject::disconnect(linkWatch_);
}

void ConnectionCubit::publish(DeviceConnectionState next) {
  // After close() every publish is dropped. This is what silences coroutines that resume late.
  if (!closed_) emit(std::move(next));
}

DeviceConnectionState ConnectionCubit::initialState() const {
  return DeviceConnectionState{};
}

void ConnectionCubit::init() {
  const DeviceConnectionState& s = state();
  const bool keepError = s.phase == ConnectionPhase::error;
  // The previous error is passed on only while the phase is error; in any other phase that
  // argument is empty. The port list is read again each time.
  publish(s.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     keepError ? s.error : std::nullopt, options_.listPorts(), true));
}

void ConnectionCubit::refreshUsbPorts() {
  publish(state().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           options_.listPorts()));
}

// Raising profileRevision gives watchers a new state even when nothing else changed. Nothing is
// published unless the phase is connected.
void ConnectionCubit::notifyProfileRefreshed() {
  const DeviceConnectionState& s = state();
  if (s.phase != ConnectionPhase::connected) return;
  publish(s.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     s.profileRevision + 1));
}

QCoro::Task<void> ConnectionCubit::disposeSession() {
  // The link watch is dropped first so the session's own teardown is not reported as a lost link.
  // session_ is cleared before the await, so code that runs meanwhile sees no session.
  QObject::disconnect(linkWatch_);
  std::shared_ptr<DeviceSession> session = std::exchange(session_, nullptr);
  if (session) co_await session->dispose();
}

QCoro::Task<void> ConnectionCubit::cleanUp() {
  // Raising the counter invalidates any attempt in flight. Resetting the subscription stops scan
  // results from being published.
  ++attempt_;
  scanSubscription_.reset();
  co_await disposeSession();
}

std::shared_ptr<DeviceSession> ConnectionCubit::createSession(std::shared_ptr<ITransport> transport) {
  auto session = std::make_shared<DeviceSession>(std::make_shared<LoggingTransport>(std::move(transport)),
                                                 options_.timer, options_.profileCache);
  // Every transport is wrapped for logging, and the session is started before the caller gets it.
  session->start();
  return session;
}

void ConnectionCubit::watchLink(const std::shared_ptr<DeviceSession>& session) {
  QObject::disconnect(linkWatch_);
  linkWatch_ =
      QObject::connect(&session->transport(), &ITransport::stateChanges, this, [this](TransportState s) {
        // Only a link that was connected counts as lost. A drop while still connecting reaches the
        // attempt as an exception instead.
        if ((s == TransportState::disconnected || s == TransportState::error) &&
            state().phase == ConnectionPhase::connected && !closed_) {
          onLinkLost();
        }
      });
}

// Disconnecting first means repeated state changes give one warning. The session is not disposed
// here.
void ConnectionCubit::onLinkLost() {
  AppLogger::instance().warning(QStringLiteral("[连接] 检测到与设备的链路已断开"));
  QObject::disconnect(linkWatch_);
  if (state().phase == ConnectionPhase::connected) publish(state().copyWith(ConnectionPhase::disconnected));
}

QCoro::Task<void> ConnectionCubit::connectUsb(QString portName) {
  lastTarget_ = portName;
  // The retry calls connectUsb again with the same port, so it reads baudRateFor anew. The speed
  // falls back to the default when no function is set.
  retry_ = [this, portName]() -> QCoro::Task<void> { return connectUsb(portName); };
  auto factory = options_.serialFactory;
  const int baudRate = options_.baudRateFor ? options_.baudRateFor(portName) : SerialBaudRate::kRuva;
  AppLogger::instance().info(QStringLiteral("[连接] 打开串口 ") + portName + QStringLiteral("，波特率 ") +
                             QString::number(baudRate));
  // Named before it is awaited: g++ 12 destroys the captures of a lambda written inside co_await twice.
  Opener open = [factory, portName, baudRate]() -> QCoro::Task<std::shared_ptr<ITransport>> {
    std::shared_ptr<UsbSerialTransport> transport = factory();
    co_await transport->connect(portName, baudRate);
    co_return transport;
  };
  co_await connectWith(std::move(open));
}

QCoro::Task<void> ConnectionCubit::connectBle(BleScanDevice device) {
  lastTarget_ = device.displayName();
  retry_ = [this, device]() -> QCoro::Task<void> { return connectBle(device); };
  // The port is held by a shared pointer so it lives while the opener runs. Without a port the
  // opener throws, and the attempt ends in the error phase.
  std::shared_ptr<ConnectionBlePort> ble = options_.ble;
  Opener open = [ble, device]() -> QCoro::Task<std::shared_ptr<ITransport>> {
    if (!ble) throw TransportError(QStringLiteral("BLE 未连接"));
    co_return co_await ble->connect(device);
  };
  co_await connectWith(std::move(open));
}

QCoro::Task<void> ConnectionCubit::connectSimulated(SimulatedEngraverChoice choice) {
  lastTarget_ = QStringLiteral("模拟雕刻机");
  retry_ = [this, choice]() -> QCoro::Task<void> { return connectSimulated(choice); };
  AppLogger::instance().info(QStringLiteral("[连接] 连接模拟雕刻机（") + choice.describe() +
                             QStringLiteral("）"));
  auto factory = options_.simulated;
  Opener open = [factory, choice]() -> QCoro::Task<std::shared_ptr<ITransport>> {
    if (!factory) throw TransportError(QStringLiteral("本程序未提供模拟雕刻机"));
    co_return factory(choice);
  };
  // The true flag marks the connecting state as simulated. A missing factory throws inside the
  // opener, so the attempt ends in the error phase.
  co_await connectWith(std::move(open), true);
}

QCoro::Task<void> ConnectionCubit::connectWith(Opener open, bool simulated) {
  co_await cleanUp();
  // cleanUp and this line each raise the counter. Worked example: attempt A holds 4; a new attempt
  // B makes it 5 in cleanUp and takes 6. When A's open resumes, 4 is not 6, so A closes its
  // transport and publishes nothing.
  const std::uint64_t attempt = ++attempt_;
  const auto current = [this, attempt] { return attempt == attempt_ && !closed_; };
  // Starting from the initial state clears the previous model, error and scan results.
  DeviceConnectionState connecting = initialState().copyWith(ConnectionPhase::connecting);
  connecting.simulated = simulated;
  publish(std::move(connecting));
  // The target is copied now because a later attempt may overwrite lastTarget_ before this one
  // fails.
  const std::optional<QString> target = lastTarget_;
  try {
    std::shared_ptr<ITransport> transport = co_await open();
    if (!current()) {
      co_await transport->disconnect();
      co_return;
    }
    std::shared_ptr<DeviceSession> session = createSession(std::move(transport));
    // session_ is set before identifying so that a newer attempt's clean-up can dispose of it.
    session_ = session;
    watchLink(session);
    const DeviceIdentification identification = co_await identifyBoard(session);
    if (!current()) co_return;
    // The identified model is published before the longer initialisation runs.
    publish(state().copyWith(std::nullopt, identification.model, std::nullopt, QStringLiteral("初始化")));
    co_await session->initialize();
    if (!current()) co_return;
    publish(state().copyWith(ConnectionPhase::connected, session->model(), session->systemStatus(),
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, session->missingApps()));
  } catch (...) {
    // A failure of a superseded or closed attempt is dropped silently.
    if (!current()) co_return;
    publish(state().copyWith(ConnectionPhase::error, std::nullopt, std::nullopt, std::nullopt,
                             deviceErrorFor(std::current_exception(), target)));
  }
}

QCoro::Task<DeviceIdentification> ConnectionCubit::identifyBoard(std::shared_ptr<DeviceSession> session) {
  // Only a no-response error leads to the generic probe; any other identify failure propagates
  // unchanged.
  std::exception_ptr silent;
  try {
    co_return co_await session->identify();
  } catch (const DeviceNoResponseError&) {
    silent = std::current_exception();
  }
  // No maker board answered: perhaps a stock GRBL 1.1 controller, which ignores the frames.
  const std::optional<DeviceIdentification> generic = co_await session->probeGenericGrbl();
  // When the probe also finds nothing, the original no-response error is rethrown, so the user
  // sees noResponse.
  if (!generic) std::rethrow_exception(silent);
  co_return *generic;
}

// Keeps retry_ and lastTarget_ so retryLast can reconnect, unlike backToSelection.
QCoro::Task<void> ConnectionCubit::disconnect() {
  co_await cleanUp();
  publish(initialState());
  init();
}

QCoro::Task<void> ConnectionCubit::backToSelection() {
  co_await cleanUp();
  // With retry_ cleared, a later retryLast goes back to the selection.
  retry_ = nullptr;
  lastTarget_.reset();
  publish(initialState());
  init();
}

QCoro::Task<void> ConnectionCubit::retryLast() {
  if (!retry_) {
    co_await backToSelection();
    co_return;
  }
  // The closure is copied before the call because each connect method reassigns retry_, which
  // would destroy the closure while it runs.
  auto retry = retry_;
  co_await retry();
}

QCoro::Task<void> ConnectionCubit::startBleScan() {
  AppLogger& log = AppLogger::instance();
  std::shared_ptr<ConnectionBlePort> ble = options_.ble;
  // The results are emptied and the scan flags set before any check, so the page shows progress at
  // once. scanFailed clears the flag set here and stores the problem text.
  publish(state().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::vector<BleScanDevice>{}, true, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, true, true));
  const auto scanFailed = [this](const QString& text) {
    publish(state().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt, false, text, std::nullopt,
                             std::nullopt, std::nullopt, false, true));
  };
  if (!ble) {
    scanFailed(QStringLiteral("当前设备不支持蓝牙。"));
    co_return;
  }
  if (const auto problem = co_await ble->ensureScanPermissions()) {
    log.warning(QStringLiteral("[BLE] 权限未就绪: ") + *problem);
    scanFailed(*problem);
    co_return;
  }
  const auto adapterProblem = co_await ble->waitAdapterReady([this](const QString& waiting) {
    // The port may report waiting after close(); such reports are ignored.
    if (closed_) return;
    publish(state().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, waiting));
  });
  if (adapterProblem) {
    log.warning(QStringLiteral("[BLE] 适配器未就绪: ") + *adapterProblem);
    scanFailed(*adapterProblem);
    co_return;
  }
  if (closed_) co_return;
  publish(state().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, false, true));
  // A new subscription replaces the old handle. Every update filters the whole list, so the state
  // always holds the filtered current results.
  scanSubscription_ = ble->subscribeScanResults([this](const std::vector<BleScanDevice>& results) {
    std::vector<BleScanDevice> engravers;
    for (const BleScanDevice& device : results) {
      if (isRuvaDevice(device)) engravers.push_back(device);
    }
    publish(state().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, std::move(engravers)));
  });
  QString failure;
  try {
    co_await ble->startScan();
  } catch (const std::exception& e) {
    failure = describeError(e);
    // Any standard exception is described, and a transport error's own message is preferred. The
    // string stays null when nothing was caught.
    if (const auto* transport = dynamic_cast<const TransportError*>(&e)) failure = transport->message();
  }
  if (!failure.isNull()) {
    log.error(QStringLiteral("[BLE] 扫描失败"), failure);
    scanFailed(friendlyScanError(failure));
    co_return;
  }
  // Clears the flag set at the start once the scan is started; results keep arriving through the
  // subscription.
  publish(state().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, false));
}

QCoro::Task<void> ConnectionCubit::stopBleScan() {
  if (options_.ble) {
    std::shared_ptr<ConnectionBlePort> ble = options_.ble;
    co_await ble->stopScan();
  }
  // The flag is cleared even when no Bluetooth port is offered.
  publish(state().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, false));
}

QCoro::Task<bool> ConnectionCubit::reinitializeAfterFirmware() {
  std::shared_ptr<DeviceSession> session = session_;
  // The kind stays at its default and only the message is set. No session means the link is gone
  // and a new connection is needed.
  if (!session) {
    DeviceError error;
    error.message = QStringLiteral("固件刷写后与设备的连接丢失，请重新连接。");
    publish(state().copyWith(ConnectionPhase::error, std::nullopt, std::nullopt, std::nullopt, error));
    co_return false;
  }
  try {
    co_await session->initialize();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    AppLogger::instance().error(QStringLiteral("[固件] 刷完后重新初始化失败"), describeError(failure));
    DeviceError error;
    error.message = QStringLiteral("固件已刷好，但重新初始化设备失败：") + errorText(failure);
    publish(state().copyWith(ConnectionPhase::error, std::nullopt, std::nullopt, std::nullopt, error));
    co_return false;
  }
  const DeviceConnectionState& s = state();
  // Raising profileRevision makes the pages read the device again after the firmware change.
  publish(s.copyWith(ConnectionPhase::connected, session->model(), session->systemStatus(), std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, s.profileRevision + 1, session->missingApps()));
  co_return true;
}

QCoro::Task<FirmwareReconnect> ConnectionCubit::reconnectUsbForFirmware(DeviceBoardIdentity expected) {
  AppLogger& log = AppLogger::instance();
  // The current session is disposed first. When the session is disposed, its transport is torn
  // down before any port is probed.
  co_await disposeSession();
  QStringList candidates;
  // The last target goes first and the listed ports follow without duplicates. Worked example:
  // last target COM3 with ports [COM1, COM3] gives [COM3, COM1]. A target that is not a port fails
  // to open and is skipped.
  if (lastTarget_) candidates << *lastTarget_;
  for (const QString& port : options_.listPorts()) {
    if (!candidates.contains(port)) candidates << port;
  }
  log.info(QStringLiteral("[固件] 重连候选端口: ") + candidates.join(QStringLiteral(", ")));
  FirmwareReconnect result;
  for (const QString& port : candidates) {
    std::shared_ptr<UsbSerialTransport> transport = options_.serialFactory();
    std::exception_ptr openFailure;
    try {
      co_await transport->connect(port,
                                  options_.baudRateFor ? options_.baudRateFor(port) : SerialBaudRate::kRuva);
    } catch (...) {
      openFailure = std::current_exception();
    }
    if (openFailure) {
      log.info(QStringLiteral("[固件] ") + port + QStringLiteral(" 打不开: ") + describeError(openFailure));
      // The transport is closed after a failed open before the next candidate is tried.
      co_await transport->disconnect();
      continue;
    }
    std::shared_ptr<DeviceSession> session = createSession(transport);
    std::exception_ptr failure;
    std::optional<DeviceBoardIdentity> identity;
    try {
      const DeviceIdentification found = co_await session->identify();
      // Only the board being flashed may go on: another engraver is asked nothing more.
      if (found.model.code == expected.modelCode) {
        co_await session->readBaseInfo();
        identity = session->boardIdentity();
      } else {
        // The second field stays empty for a board of another model, whose base information is not
        // read.
        identity = DeviceBoardIdentity{found.model.code, QString()};
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      log.info(QStringLiteral("[固件] ") + port + QStringLiteral(" 上识别失败: ") + describeError(failure));
      co_await session->dispose();
      continue;
    }
    // The full identity must match. Each mismatched identity is collected in otherBoards and its
    // session disposed.
    if (identity != expected) {
      log.warning(QStringLiteral("[固件] ") + port + QStringLiteral(" 上是另一台设备（") +
                  (identity ? identity->toString() : QStringLiteral("?")) + QStringLiteral("），不是 ") +
                  expected.toString() + QStringLiteral("，不连接它"));
      if (identity) result.otherBoards.push_back(*identity);
      co_await session->dispose();
      continue;
    }
    // Only the matching board becomes the current session, is watched for loss and becomes the
    // retry target. The model is kept when the session reports none, and the session is handed
    // back not yet initialised.
    session_ = session;
    watchLink(session);
    lastTarget_ = port;
    retry_ = [this, port]() -> QCoro::Task<void> { return connectUsb(port); };
    publish(state().copyWith(std::nullopt, session->model() ? session->model() : state().model));
    log.info(QStringLiteral("[固件] 在 ") + port + QStringLiteral(" 上重连成功"));
    result.session = session;
    co_return result;
  }
  co_return result;
}

QCoro::Task<void> ConnectionCubit::close() {
  // Clean-up runs before the flag is set so its own work still takes place. After that, every
  // publish is dropped.
  co_await cleanUp();
  closed_ = true;
}

}  // namespace orbel
