/*
 * Implements BleCentral on QLowEnergyController and QLowEnergyService, turning their signal
 * callbacks into coroutines. Each operation connects to the relevant Qt signals and settles a
 * DeviceCompletion from the success or error signal. It also registers a failure callback through
 * track, so a lost link or disconnectDevice fails every operation still waiting, through
 * failPending. The destructor clears the shared alive_ flag; each coroutine copies it before
 * suspending and checks it after resuming, so it does not touch members of a destroyed object.
 * connectDevice creates the controller that discoverServices needs, and discoverServices fills
 * services_, which read, write and setNotify look up.
 */
#include "connection/transport/ble_central_qt.h"

#include <QLowEnergyDescriptor>
#include <QTimer>

namespace orbel {

namespace {

// Wraps a BleCentralError in an exception_ptr so a completion can fail with it.
std::exception_ptr failure(BleFailure kind, const QString& message) {
  return std::make_exception_ptr(BleCentralError(kind, message));
}

// Keeps only the six BleProperty bits (0x01 to 0x20), dropping Qt's signed-write and
// extended-property bits.
int propertiesOf(const QLowEnergyCharacteristic& c) {
  return static_cast<int>(c.properties().toInt()) & 0x3F;
}

// NoError and UnknownError share the fallback text below.
QString serviceErrorText(QLowEnergyService::ServiceError error) {
  switch (error) {
    case QLowEnergyService::OperationError:
      return QStringLiteral("operation error (another operation in progress or service not ready)");
    case QLowEnergyService::CharacteristicWriteError:
      return QStringLiteral("characteristic write error");
    case QLowEnergyService::DescriptorWriteError:
      return QStringLiteral("descriptor write error");
    case QLowEnergyService::CharacteristicReadError:
      return QStringLiteral("characteristic read error");
    case QLowEnergyService::DescriptorReadError:
      return QStringLiteral("descriptor read error");
    case QLowEnergyService::UnknownError:
    case QLowEnergyService::NoError:
      break;
  }
  return QStringLiteral("unknown service error");
}

}  // namespace

QtBleCentral::QtBleCentral(QBluetoothDeviceInfo device, QObject* parent)
    : BleCentral(parent), device_(std::move(device)) {}

// alive_ is cleared first, so suspended coroutines that resume after failPending return or rethrow
// without touching members. The controller's signals to this object are cut before it disconnects,
// so no linkStateChanged comes from a half-destroyed central.
QtBleCentral::~QtBleCentral() {
  *alive_ = false;
  failPending(QStringLiteral("connection cancelled"));
  services_.clear();
  if (controller_) {
    QObject::disconnect(controller_.get(), nullptr, this, nullptr);
    controller_->disconnectFromDevice();
  }
}

ListenerHandle QtBleCentral::track(std::function<void(const QString&)> fail) {
  // Tickets only increase, so each operation's entry is distinct. The returned handle erases the
  // entry only while the object still lives, because the handle can outlive it.
  const int ticket = nextTicket_++;
  pending_.emplace(ticket, std::move(fail));
  std::weak_ptr<bool> alive = alive_;
  return ListenerHandle([this, alive, ticket] {
    if (alive.lock() && *alive.lock()) pending_.erase(ticket);
  });
}

void QtBleCentral::failPending(const QString& message) {
  // pending_ is swapped out before any callback runs. A callback that releases its own handle, or
  // an operation registered meanwhile, then cannot disturb the loop, and each entry present at the
  // call is failed once.
  for (auto& [ticket, fail] : std::exchange(pending_, {})) fail(message);
}

QCoro::Task<void> QtBleCentral::connectDevice(std::chrono::milliseconds timeout) {
  // Each connect creates a new controller; reset destroys any previous one.
  controller_.reset(QLowEnergyController::createCentral(device_));
  QLowEnergyController* controller = controller_.get();
  QObject::connect(controller, &QLowEnergyController::stateChanged, this,
                   [this](QLowEnergyController::ControllerState state) {
                     // UnconnectedState fails every waiting operation as a lost link before
                     // reporting disconnected. Every state not listed here (connected,
                     // discovering, discovered, advertising) maps to connected.
                     switch (state) {
                       case QLowEnergyController::UnconnectedState:
                         failPending(QStringLiteral("link lost"));
                         Q_EMIT linkStateChanged(BleLinkState::disconnected);
                         break;
                       case QLowEnergyController::ConnectingState:
                         Q_EMIT linkStateChanged(BleLinkState::connecting);
                         break;
                       case QLowEnergyController::ClosingState:
                         Q_EMIT linkStateChanged(BleLinkState::disconnecting);
                         break;
                       default:
                         Q_EMIT linkStateChanged(BleLinkState::connected);
                         break;
                     }
                   });
  // Qt's own MTU announcements are forwarded unchanged; requestMtu relies on this when the MTU is
  // still the default.
  QObject::connect(controller, &QLowEnergyController::mtuChanged, this, &BleCentral::mtuChanged);

  // The first of connected, errorOccurred, failPending or the deadline settles done.
  DeviceCompletion<bool> done;
  const QMetaObject::Connection up =
      QObject::connect(controller, &QLowEnergyController::connected, this, [done] { done.complete(true); });
  const QMetaObject::Connection error =
      QObject::connect(controller, &QLowEnergyController::errorOccurred, this,
                       [done, controller](QLowEnergyController::Error) {
                         done.fail(failure(BleFailure::other, controller->errorString()));
                       });
  ListenerHandle tracked = track([done](const QString& m) { done.fail(failure(BleFailure::other, m)); });
  // The timer lives in the coroutine frame, so it is destroyed when connectDevice returns or
  // throws.
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, this, [done] {
    done.fail(failure(BleFailure::timeout, QStringLiteral("connection timed out")));
  });
  deadline.start(timeout);
  controller->connectToDevice();
  const std::shared_ptr<bool> alive = alive_;
  std::exception_ptr failed;
  try {
    co_await done;
  } catch (...) {
    failed = std::current_exception();
  }
  // If the object was destroyed while waiting, no member is touched: the wait's own failure, or a
  // cancellation error, is thrown.
  if (!*alive)
    std::rethrow_exception(failed ? failed : failure(BleFailure::other, QStringLiteral("cancelled")));
  QObject::disconnect(up);
  QObject::disconnect(error);
  // A failed or timed-out attempt is told to disconnect before the error is rethrown.
  if (failed) {
    controller->disconnectFromDevice();
    std::rethrow_exception(failed);
  }
}

QCoro::Task<void> QtBleCentral::disconnectDevice() {
  // Waiting operations are failed first, then the service objects are released before the
  // controller they came from.
  failPending(QStringLiteral("connection cancelled"));
  services_.clear();
  if (!controller_) co_return;
  // The controller is moved out so controller_ is empty at once; it is destroyed when this
  // coroutine ends. Its signals to this object are cut first, so the closing states emit no
  // linkStateChanged.
  std::unique_ptr<QLowEnergyController> controller = std::move(controller_);
  QObject::disconnect(controller.get(), nullptr, this, nullptr);
  if (controller->state() != QLowEnergyController::UnconnectedState) controller->disconnectFromDevice();
  co_return;
}

int QtBleCentral::currentMtu() const {
  // 23 is the default ATT MTU and is reported while no controller exists.
  return controller_ ? controller_->mtu() : 23;
}

// The requested size is not used. Only the MTU the stack holds now can be reported.
void QtBleCentral::requestMtu(int) {
  if (!controller_ || controller_->state() == QLowEnergyController::UnconnectedState)
    throw BleCentralError(BleFailure::other, QStringLiteral("not connected"));
  // The stack has usually agreed the MTU by now; report it as the answer to this request.
  if (const int mtu = controller_->mtu(); mtu > 23) {
    // Emitted on the next event-loop turn, after requestMtu has returned. At 23 or below nothing
    // is emitted here, and the answer comes from Qt's own mtuChanged or the caller's deadline.
    QTimer::singleShot(0, this, [this, mtu] { Q_EMIT mtuChanged(mtu); });
  }
}

QCoro::Task<std::vector<BleServiceInfo>> QtBleCentral::discoverServices() {
  // Needs the controller that connectDevice created.
  if (!controller_) throw BleCentralError(BleFailure::other, QStringLiteral("not connected"));
  QLowEnergyController* controller = controller_.get();
  const std::shared_ptr<bool> alive = alive_;
  {
    DeviceCompletion<bool> done;
    const auto finished = QObject::connect(controller, &QLowEnergyController::discoveryFinished, this,
                                           [done] { done.complete(true); });
    const auto error = QObject::connect(controller, &QLowEnergyController::errorOccurred, this,
                                        [done, controller](QLowEnergyController::Error) {
                                          done.fail(failure(BleFailure::other, controller->errorString()));
                                        });
    ListenerHandle tracked = track([done](const QString& m) { done.fail(failure(BleFailure::other, m)); });
    controller->discoverServices();
    co_await done;
    // On destruction an empty list is returned without touching members.
    if (!*alive) co_return {};
    QObject::disconnect(finished);
    QObject::disconnect(error);
  }
  std::vector<BleServiceInfo> result;
  // Each service is detailed one at a time, and each is awaited before the next. A service object
  // Qt cannot create is skipped.
  for (const QBluetoothUuid& uuid : controller->services()) {
    std::unique_ptr<QLowEnergyService> service(controller->createServiceObject(uuid));
    if (!service) continue;
    QLowEnergyService* s = service.get();
    // Value changes on any discovered service are re-emitted with the characteristic's UUID; the
    // receiver filters by UUID.
    QObject::connect(s, &QLowEnergyService::characteristicChanged, this,
                     [this](const QLowEnergyCharacteristic& c, const QByteArray& value) {
                       Q_EMIT notified(c.uuid(), value);
                     });
    DeviceCompletion<bool> done;
    const auto changed = QObject::connect(s, &QLowEnergyService::stateChanged, this,
                                          [done](QLowEnergyService::ServiceState state) {
                                            // Only the fully discovered state completes the wait;
                                            // intermediate service states are ignored.
                                            if (state == QLowEnergyService::RemoteServiceDiscovered)
                                              done.complete(true);
                                          });
    const auto error = QObject::connect(s, &QLowEnergyService::errorOccurred, this,
                                        [done](QLowEnergyService::ServiceError e) {
                                          done.fail(failure(BleFailure::other, serviceErrorText(e)));
                                        });
    ListenerHandle tracked = track([done](const QString& m) { done.fail(failure(BleFailure::other, m)); });
    // The service is stored before its details are discovered, so the map owns it for the rest of
    // the connection.
    services_[uuid] = std::move(service);
    s->discoverDetails();
    co_await done;
    if (!*alive) co_return {};
    QObject::disconnect(changed);
    QObject::disconnect(error);
    BleServiceInfo info{uuid, {}};
    // Property bits go through propertiesOf, so only the six BleProperty bits are kept.
    for (const QLowEnergyCharacteristic& c : s->characteristics())
      info.characteristics.push_back({c.uuid(), propertiesOf(c)});
    result.push_back(std::move(info));
  }
  co_return result;
}

// Fails with BleFailure::other for a service that discoverServices did not record, including after
// disconnectDevice has cleared the map.
QLowEnergyService* QtBleCentral::service(const QBluetoothUuid& uuid) const {
  const auto it = services_.find(uuid);
  if (it == services_.end())
    throw BleCentralError(BleFailure::other, QStringLiteral("service not discovered"));
  return it->second.get();
}

QLowEnergyCharacteristic QtBleCentral::characteristic(const QBluetoothUuid& serviceId,
                                                      const QBluetoothUuid& uuid) const {
  const QLowEnergyCharacteristic c = service(serviceId)->characteristic(uuid);
  // An invalid characteristic means the UUID is not in that service.
  if (!c.isValid()) throw BleCentralError(BleFailure::other, QStringLiteral("characteristic not found"));
  return c;
}

QCoro::Task<QByteArray> QtBleCentral::read(QBluetoothUuid serviceId, QBluetoothUuid uuid) {
  QLowEnergyService* s = service(serviceId);
  const QLowEnergyCharacteristic c = characteristic(serviceId, uuid);
  DeviceCompletion<QByteArray> done;
  const auto read =
      QObject::connect(s, &QLowEnergyService::characteristicRead, this,
                       [done, uuid](const QLowEnergyCharacteristic& ch, const QByteArray& value) {
                         // Reads of other characteristics on the same service are ignored by
                         // matching the UUID.
                         if (ch.uuid() == uuid) done.complete(value);
                       });
  const auto error =
      QObject::connect(s, &QLowEnergyService::errorOccurred, this, [done](QLowEnergyService::ServiceError e) {
        done.fail(failure(BleFailure::other, serviceErrorText(e)));
      });
  ListenerHandle tracked = track([done](const QString& m) { done.fail(failure(BleFailure::other, m)); });
  const std::shared_ptr<bool> alive = alive_;
  s->readCharacteristic(c);
  QByteArray value = co_await done;
  // The connections are cut only if the object still exists.
  if (*alive) {
    QObject::disconnect(read);
    QObject::disconnect(error);
  }
  co_return value;
}

QCoro::Task<void> QtBleCentral::write(QBluetoothUuid serviceId, QBluetoothUuid uuid, QByteArray value,
                                      BleWriteMode mode) {
  QLowEnergyService* s = service(serviceId);
  const QLowEnergyCharacteristic c = characteristic(serviceId, uuid);
  // A write without response goes out as an ATT write command, which the peer does not confirm.
  const bool command = mode == BleWriteMode::withoutResponse;
  DeviceCompletion<bool> done;
  const auto written = QObject::connect(s, &QLowEnergyService::characteristicWritten, this,
                                        [done, uuid](const QLowEnergyCharacteristic& ch, const QByteArray&) {
                                          if (ch.uuid() == uuid) done.complete(true);
                                        });
  const auto error = QObject::connect(
      s, &QLowEnergyService::errorOccurred, this, [done, command](QLowEnergyService::ServiceError e) {
        // A write error on a write command becomes bufferFull so the transport can retry it as
        // congestion. On a write with response the same error is other.
        const BleFailure kind = command && e == QLowEnergyService::CharacteristicWriteError
                                    ? BleFailure::bufferFull
                                    : BleFailure::other;
        done.fail(failure(kind, serviceErrorText(e)));
      });
  ListenerHandle tracked = track([done](const QString& m) { done.fail(failure(BleFailure::other, m)); });
  const std::shared_ptr<bool> alive = alive_;
  s->writeCharacteristic(
      c, value, command ? QLowEnergyService::WriteWithoutResponse : QLowEnergyService::WriteWithResponse);
  // A write command is not confirmed by the peer: it is done once the stack took it, which is
  // known after the events it raised synchronously have been handled.
  QTimer settle;
  // A write with response has no settle timer and waits for characteristicWritten. For a command,
  // the zero-delay timer completes done only if no error has settled it first.
  if (command) {
    settle.setSingleShot(true);
    QObject::connect(&settle, &QTimer::timeout, this, [done] { done.complete(true); });
    settle.start(0);
  }
  std::exception_ptr failed;
  try {
    co_await done;
  } catch (...) {
    failed = std::current_exception();
  }
  if (*alive) {
    QObject::disconnect(written);
    QObject::disconnect(error);
  }
  if (failed) std::rethrow_exception(failed);
}

QCoro::Task<void> QtBleCentral::setNotify(QBluetoothUuid serviceId, QBluetoothUuid uuid, bool enabled) {
  QLowEnergyService* s = service(serviceId);
  const QLowEnergyCharacteristic c = characteristic(serviceId, uuid);
  // Notifications are switched by writing the characteristic's client configuration descriptor, so
  // a characteristic without one is refused here.
  const QLowEnergyDescriptor cccd = c.clientCharacteristicConfiguration();
  if (!cccd.isValid())
    throw BleCentralError(BleFailure::other, QStringLiteral("no client configuration descriptor"));
  DeviceCompletion<bool> done;
  // Any descriptor write reported by this service completes the wait; the descriptor is not
  // checked.
  const auto written =
      QObject::connect(s, &QLowEnergyService::descriptorWritten, this,
                       [done](const QLowEnergyDescriptor&, const QByteArray&) { done.complete(true); });
  const auto error =
      QObject::connect(s, &QLowEnergyService::errorOccurred, this, [done](QLowEnergyService::ServiceError e) {
        done.fail(failure(BleFailure::other, serviceErrorText(e)));
      });
  ListenerHandle tracked = track([done](const QString& m) { done.fail(failure(BleFailure::other, m)); });
  const std::shared_ptr<bool> alive = alive_;
  // With enabled false the descriptor gets the disable value, which turns notifications off.
  s->writeDescriptor(cccd, enabled ? QLowEnergyCharacteristic::CCCDEnableNotification
                                   : QLowEnergyCharacteristic::CCCDDisable);
  std::exception_ptr failed;
  try {
    co_await done;
  } catch (...) {
    failed = std::current_exception();
  }
  if (*alive) {
    QObject::disconnect(written);
    QObject::disconnect(error);
  }
  if (failed) std::rethrow_exception(failed);
}

}  // namespace orbel
