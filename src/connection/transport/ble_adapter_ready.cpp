/*
 * Turns the adapter's state stream into one answer before a scan: a coroutine waits until the
 * adapter reports on, or gives up with a user-facing problem text. A shared Wait object holds the
 * timer, the last state seen and the completion. The state, end and failure signals and the
 * deadline callback all feed that completion. The off, turningOff and turningOn states do not
 * finish the wait: they report progress through onWaiting and re-arm the deadline, to 45 s while
 * off and 10 s while preparing.
 */
#include "connection/transport/ble_adapter_ready.h"

#include "connection/device/device_completion.h"

namespace orbel {

namespace {

const QString kUnauthorized = QStringLiteral("蓝牙权限被拒绝，请到系统设置里允许本应用使用蓝牙后重试。");
const QString kUnavailable = QStringLiteral("当前设备不支持蓝牙。");
const QString kPleaseTurnOn = QStringLiteral("蓝牙未开启，请打开蓝牙；打开后会自动开始扫描。");
const QString kPreparing = QStringLiteral("正在准备蓝牙…");

// What a wait that runs out (or whose stream ends) says after the last known state.
QString giveUpText(const std::optional<BleAdapterState>& last) {
  // The text follows the last state seen. A wait that ends while off or turning off asks the user
  // to turn Bluetooth on and rescan. With no state yet, or with turningOn, the generic not-ready
  // text is used.
  if (last == BleAdapterState::off || last == BleAdapterState::turningOff)
    return QStringLiteral("等待蓝牙开启超时。请打开蓝牙后重新扫描。");
  if (last == BleAdapterState::unauthorized) return kUnauthorized;
  if (last == BleAdapterState::unavailable) return kUnavailable;
  return QStringLiteral("蓝牙没有就绪，请稍后重试。");
}

// Shared by the signal lambdas through a shared_ptr, so it lives as long as any of them and the
// coroutine.
struct Wait {
  std::shared_ptr<DeviceTimer> timer;
  std::function<void(const QString&)> onWaiting;
  std::optional<BleAdapterState> last;
  DeviceCompletion<std::optional<QString>> done;
  ListenerHandle deadline;

  // The new handle replaces the one held in deadline, so each report measures its wait from now.
  // For example, turningOn arriving 8 s into the first wait gives another full 10 s.
  void restart(std::chrono::milliseconds delay) {
    deadline = timer->after(delay, [done = done, this] { done.complete(giveUpText(last)); });
  }

  void onState(BleAdapterState state) {
    // States that arrive after the result is decided change nothing, not even last.
    if (done.isDone()) return;
    last = state;
    switch (state) {
      case BleAdapterState::on:
        done.complete(std::nullopt);
        return;
      case BleAdapterState::unauthorized:
        done.complete(kUnauthorized);
        return;
      case BleAdapterState::unavailable:
        done.complete(kUnavailable);
        return;
      case BleAdapterState::off:
      case BleAdapterState::turningOff:
        if (onWaiting) onWaiting(kPleaseTurnOn);
        restart(BleAdapterReady::kOffWait);
        return;
      case BleAdapterState::turningOn:
        if (onWaiting) onWaiting(kPreparing);
        restart(BleAdapterReady::kPreparingWait);
        return;
    }
  }
};

}  // namespace

QCoro::Task<std::optional<QString>> BleAdapterReady::wait(BleAdapter& adapter,
                                                          std::function<void(const QString&)> onWaiting,
                                                          std::shared_ptr<DeviceTimer> timer) {
  auto wait = std::make_shared<Wait>();
  wait->timer = timer ? std::move(timer) : std::make_shared<QtDeviceTimer>();
  wait->onWaiting = std::move(onWaiting);
  // Nothing reported yet: the 10 s preparation wait runs from the start.
  wait->restart(kPreparingWait);
  // The adapter is the context object for all three connections, and each is disconnected
  // explicitly once the result is known.
  const QMetaObject::Connection changes = QObject::connect(&adapter, &BleAdapter::stateChanged, &adapter,
                                                           [wait](BleAdapterState s) { wait->onState(s); });
  const QMetaObject::Connection ended = QObject::connect(
      &adapter, &BleAdapter::ended, &adapter, [wait] { wait->done.complete(giveUpText(wait->last)); });
  const QMetaObject::Connection failed = QObject::connect(
      &adapter, &BleAdapter::failed, &adapter,
      [wait](const QString& error) { wait->done.complete(QStringLiteral("读取蓝牙状态失败：") + error); });
  // The current state is read only after connecting, so a change in between still arrives through
  // the signal. With no state known yet, the caller is told the adapter is preparing.
  if (const std::optional<BleAdapterState> current = adapter.current()) {
    wait->onState(*current);
  } else if (wait->onWaiting) {
    wait->onWaiting(kPreparing);
  }
  // Resumes on the first of: on, unauthorized, unavailable, stream end, read failure or deadline.
  const std::optional<QString> result = co_await wait->done;
  QObject::disconnect(changes);
  QObject::disconnect(ended);
  QObject::disconnect(failed);
  wait->deadline.reset();
  co_return result;
}

QCoro::Task<std::optional<QString>> ensureBleScanPermissions() {
  // Desktop systems ask nothing before a Bluetooth LE scan.
  co_return std::nullopt;
}

}  // namespace orbel
