// The updater after the system image: the board's restart, the reconnection, and the checks of
// what the board reports afterwards.
#include "connection/device/device_errors.h"
#include "connection/protocol/ruva/ruva_commands.h"
#include "connection/transport/serial_errors.h"
#include "connection/transport/transport_error.h"
#include "features/firmware/firmware_error_text.h"
#include "features/firmware/firmware_updater.h"

namespace orbel {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Rethrows to test the kind: true only for DeviceTimeoutError, false for anything else.
bool isTimeout(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DeviceTimeoutError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Besides an exact match, a system entry reading 0 or 0xFFFFFFFF also passes. Every other app
// needs the catalogue's check code exactly.
bool checkCodeMatches(const FirmwareBin& bin, std::uint32_t info) {
  if (info == bin.binCheckCode) return true;
  return bin.app == RuvaDeviceApp::system && (info == 0 || info == 0xFFFFFFFFu);
}

}  // namespace

// Returns the table, or turns a time-out or lost link into FirmwareFlashError. Other errors
// propagate unchanged. It never raises BundleVerifyError, so a failed read here is not retried by
// run.
QCoro::Task<RuvaAppInfo> FirmwareUpdater::readAppTableGuarded() {
  std::shared_ptr<DeviceSession> session = session_;
  std::exception_ptr failure;
  try {
    co_return co_await session->readAppInfo();
  } catch (...) {
    failure = std::current_exception();
  }
  // failure is set here, since a successful read has already returned.
  if (isTimeout(failure)) {
    throw FirmwareFlashError(QStringLiteral("读 App 表 超时，设备没有响应。请检查连接后重试。"));
  }
  if (isTransportFailure(failure)) {
    throw FirmwareFlashError(QStringLiteral("读 App 表 时连接已断开（") + errorText(failure) +
                             QStringLiteral("）。"));
  }
  std::rethrow_exception(failure);
}

QCoro::Task<void> FirmwareUpdater::afterSystemFlash(const FirmwareJob& job, int index, int count) {
  // On USB the board is found again through reconnectUsb and no restart check happens here.
  // verifyMembers later reads the table on the new session.
  if (session_->transport().kind() == TransportKind::usb) {
    co_await reconnectUsb(index, count);
    co_return;
  }
  step(index, count, job.bin.app, FirmwareStep::waitingSystem);
  log(QStringLiteral("等设备处理固件并重启（约 10 秒）"));
  // A fixed 10 s wait, then up to five reads one second apart, so at most 14 s of waiting besides
  // the reads themselves. Any read error, a lost link included, counts as not yet alive.
  co_await sleep(seconds(10));
  std::shared_ptr<DeviceSession> session = session_;
  bool alive = false;
  for (int attempt = 1; attempt <= 5 && !alive; ++attempt) {
    try {
      co_await session->readAppInfo();
      alive = true;
    } catch (...) {
    }
    if (!alive && attempt < 5) co_await sleep(seconds(1));
  }
  if (!alive)
    throw FirmwareFlashError(QStringLiteral("设备重启后没有响应。请重新连接设备，然后再刷一次剩下的固件。"));
  co_await verifySystemAfterRestart(job);
  log(QStringLiteral("设备已就绪"));
}

// Up to three rounds, waiting 5, 10 and 15 s before each rescan, 30 s before the last one. Only a
// session whose identity equals board_ replaces session_.
QCoro::Task<void> FirmwareUpdater::reconnectUsb(int index, int count) {
  const RuvaDeviceApp app = RuvaDeviceApp::system;
  // run() made sure the board's identity is known before the first frame.
  const DeviceBoardIdentity board = board_.value_or(DeviceBoardIdentity{});
  std::vector<DeviceBoardIdentity> others;
  for (int k = 1; k <= 3; ++k) {
    step(index, count, app, FirmwareStep::waitingSystem);
    log(QStringLiteral("等设备重启（第 ") + QString::number(k) + QStringLiteral("/3 次，") +
        QString::number(5 * k) + QStringLiteral(" 秒）"));
    co_await sleep(seconds(5 * k));
    step(index, count, app, FirmwareStep::reconnecting);
    log(QStringLiteral("重扫串口并重连"));
    FirmwareReconnect found;
    // Without the callback, found stays default, so the round fails and the next wait begins.
    if (callbacks_.reconnectUsb) found = co_await callbacks_.reconnectUsb(board);
    for (const DeviceBoardIdentity& other : found.otherBoards) {
      log(QStringLiteral("找到另一台设备（") + other.toString() +
          QStringLiteral("），不是正在升级的设备，不连接它"));
      // Each other board is remembered once, for the final message.
      if (std::find(others.begin(), others.end(), other) == others.end()) others.push_back(other);
    }
    const std::optional<DeviceBoardIdentity> identity =
        found.session ? found.session->boardIdentity() : std::nullopt;
    // A session with no identity never matches, since an empty optional differs from board.
    if (found.session && identity == board) {
      session_ = found.session;
      const auto& model = session_->model();
      log(QStringLiteral("已重连（") + (model ? model->name : QStringLiteral("未知型号")) +
          QStringLiteral("）"));
      co_return;
    }
    // needReplug is shown between rounds, never after the last one.
    if (k < 3) {
      step(index, count, app, FirmwareStep::needReplug);
      log(QStringLiteral("连不上。请拔下 USB 数据线再插回去。"));
    }
  }
  // When some other board was seen, the message names it and the expected board. Otherwise a plain
  // replug message is thrown.
  if (!others.empty()) {
    QStringList names;
    for (const DeviceBoardIdentity& other : others) names << other.toString();
    throw FirmwareFlashError(
        QStringLiteral("system 固件已刷好，但重连时只找到另一台设备（") + names.join(QStringLiteral("、")) +
        QStringLiteral("），不是正在升级的设备（") + board.toString() +
        QStringLiteral("）。\n请只接上正在升级的设备、重新连接，然后再刷一次剩下的固件。"));
  }
  throw FirmwareFlashError(QStringLiteral(
      "system 固件已刷好，但重连设备失败。\n请拔插一次 USB 数据线、重新连接设备，然后再刷一次剩下的固件。"));
}

QCoro::Task<void> FirmwareUpdater::verifySystemAfterRestart(const FirmwareJob& job) {
  const FirmwareBin& bin = job.bin;
  log(QStringLiteral("重启校验：读回 ") + bin.key + QStringLiteral(" 的 App 表项"));
  std::shared_ptr<DeviceSession> session = session_;
  std::optional<RuvaAppInfo> table;
  // Up to three reads, 500 ms apart. Only time-outs are retried; a lost link or any other error
  // ends the check at once.
  for (int attempt = 1; attempt <= 3 && !table; ++attempt) {
    std::exception_ptr failure;
    try {
      table = co_await session->readAppInfo();
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) break;
    if (isTransportFailure(failure)) {
      throw FirmwareFlashError(QStringLiteral("重启校验时连接已断开（") + errorText(failure) +
                               QStringLiteral("）。"));
    }
    if (!isTimeout(failure)) std::rethrow_exception(failure);
    if (attempt < 3) co_await sleep(milliseconds(500));
  }
  if (!table) throw FirmwareFlashError(QStringLiteral("设备重启后读不到 App 表。请重新连接设备后再试。"));
  // Passes only when the entry exists, its version equals the catalogue's firmware version, and
  // checkCodeMatches accepts its info value.
  const auto entry = table->entries.find(ruvaAppCode(bin.app));
  if (entry != table->entries.end() && entry->second.version == bin.fwVersion &&
      checkCodeMatches(bin, entry->second.info)) {
    log(bin.key + QStringLiteral(" 重启校验通过"));
    co_return;
  }
  throw FirmwareFlashError(
      bin.key + QStringLiteral(" 没有生效：重启后 App 表里读不到新版本或校验不符。请重新连接设备后重试。"));
}

QCoro::Task<void> FirmwareUpdater::verifyMembers(const std::vector<FirmwareJob>& jobs) {
  const int count = static_cast<int>(jobs.size());
  // The step is reported as the last index, with grbl as the app.
  step(count - 1, count, RuvaDeviceApp::grbl, FirmwareStep::verifying);
  log(QStringLiteral("最终校验：读回各固件 check_code"));
  // Reads the table once and checks every job against it. A missing entry or wrong check code
  // raises BundleVerifyError, which run may answer with a full reflash.
  const RuvaAppInfo table = co_await readAppTableGuarded();
  for (const FirmwareJob& job : jobs) {
    const FirmwareBin& bin = job.bin;
    const auto entry = table.entries.find(ruvaAppCode(bin.app));
    if (entry == table.entries.end()) {
      throw BundleVerifyError(bin.key + QStringLiteral(" 校验失败：App 表里读不到该固件。"));
    }
    if (!checkCodeMatches(bin, entry->second.info)) {
      throw BundleVerifyError(bin.key + QStringLiteral(" 校验不匹配（读回 0x") +
                              upperHex(entry->second.info) + QStringLiteral("，期望 0x") +
                              upperHex(bin.binCheckCode) + QStringLiteral("）。"));
    }
  }
  log(QStringLiteral("各固件 check_code 全部匹配"));
}

QCoro::Task<void> FirmwareUpdater::commitBundle(const FirmwareBundle& bundle) {
  step(0, 1, RuvaDeviceApp::grbl, FirmwareStep::committing);
  log(QStringLiteral("写入固件包信息：") + bundle.display());
  std::shared_ptr<DeviceSession> session = session_;
  try {
    session->sendFrame(buildSetBundleInfo(bundle.channelCode, bundle.bundleVersion));
  } catch (...) {
    throw FirmwareFlashError(QStringLiteral("写固件包信息时连接已断开（") +
                             errorText(std::current_exception()) + QStringLiteral("）。"));
  }
  co_await session->waitTransportDrain();
  // Waits for the drain, then 300 ms, before reading the table back to confirm the identity.
  co_await sleep(milliseconds(300));
  const RuvaAppInfo table = co_await readAppTableGuarded();
  const std::optional<BundleStatus> status = BundleStatus::fromAppInfo(table);
  // An unreadable status, a different channel or a different version all raise BundleVerifyError,
  // so run may offer a full reflash.
  if (!status || status->channelCode != bundle.channelCode || status->version != bundle.bundleVersion) {
    throw BundleVerifyError(QStringLiteral("固件包信息写入失败：重新读取的版本信息不匹配。"));
  }
  log(QStringLiteral("固件包信息已写入"));
}

QCoro::Task<void> FirmwareUpdater::finish() {
  step(0, 1, RuvaDeviceApp::grbl, FirmwareStep::finishing);
  std::shared_ptr<DeviceSession> session = session_;
  // Checked before switching, so a board without GRBL ends with its own message rather than a
  // failed switch.
  if (session->grblUnavailable()) {
    throw FirmwareFlashError(QStringLiteral("固件已刷好，但设备上没有 grbl 固件。请重新连接设备后再检查。"));
  }
  log(QStringLiteral("切回 GRBL 模式"));
  if (!co_await session->switchAppWise(RuvaDeviceApp::grbl)) {
    throw FirmwareFlashError(QStringLiteral("固件已刷好，但切回 GRBL 模式失败。请重新插拔/重连设备。"));
  }
  log(QStringLiteral("全部完成"));
}

}  // namespace orbel
