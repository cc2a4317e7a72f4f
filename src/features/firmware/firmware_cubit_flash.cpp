// The firmware holder's flash: the images downloaded and checked, the runtime set aside, the
// updater run, and the runtime brought back whatever the outcome.
#include "connection/device/device_errors.h"
#include "core/logging/app_logger.h"
#include "core/settings/settings_cubit.h"
#include "features/device/connection_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/firmware/firmware_cubit.h"
#include "features/firmware/firmware_error_text.h"
#include "features/firmware/firmware_repository.h"
#include "features/firmware/firmware_updater.h"

namespace orbel {

namespace {

// Ranks a board app for the flash order: system 0, grbl 1, any other app 2; a bundle listing grbl
// then system is flashed system first.
int appOrder(RuvaDeviceApp app) {
  return app == RuvaDeviceApp::system ? 0 : app == RuvaDeviceApp::grbl ? 1 : 2;
}

}  // namespace

// Steps in order: guards, catalogue, keys resolved to bins, downloads, a second busy check,
// runtime detached, updater run, runtime restored, result published and a recheck.
QCoro::Task<void> FirmwareCubit::flash(FirmwareBundle bundle) {
  // A second flash while one runs, or one after close, is dropped without any state change.
  if (state().updating || closed_) co_return;
  std::shared_ptr<DeviceSession> session = connection_.session();
  if (!session) {
    // Refusals before the running state is published go straight into update rather than
    // failFlash, since no flash is on screen yet.
    update({.failure = QStringLiteral("设备未连接。"), .succeeded = false});
    co_return;
  }
  if (state().machineBusy) {
    update({.failure = busyText(), .succeeded = false});
    co_return;
  }
  std::shared_ptr<FirmwareRepository> repository = options_.repository;
  // Copies of the repository and the liveness flag outlive the holder, so after each await the
  // coroutine checks *alive before touching any member.
  const std::shared_ptr<bool> alive = alive_;

  // From here on the screen shows a running flash; every way out goes through failFlash.
  update({.updating = true,
          .stepIndex = 0,
          .stepTotal = static_cast<int>(bundle.binKeys.size()),
          .writeSent = 0,
          .writeTotal = 0,
          .log = QStringList(),
          .succeeded = false,
          .clearFailure = true,
          .clearDownload = true});
  // Resets the last percent so the write-progress handling starts fresh for this flash.
  lastPercent_ = -1;

  // The catalogue is fetched only when no earlier check left one in catalog_; once fetched it
  // stays for later flashes.
  if (!catalog_) {
    std::exception_ptr failure;
    try {
      catalog_ = co_await repository->fetchCatalog();
    } catch (...) {
      failure = std::current_exception();
    }
    // The holder may have been destroyed or closed during the fetch: leave without publishing
    // anything.
    if (!*alive || closed_) co_return;
    if (failure) {
      AppLogger::instance().warning(QStringLiteral("[固件] 检查更新失败: ") + firmwareErrorText(failure));
      if (holdsError<FirmwareNetworkError>(failure)) {
        failFlash(QStringLiteral("获取固件信息失败，请检查网络连接后重试。"));
      } else if (holdsError<FirmwareFormatError>(failure)) {
        failFlash(QStringLiteral("固件配置格式异常，请稍后重试。"));
      } else {
        failFlash(QStringLiteral("检查固件更新失败：") + firmwareErrorText(failure));
      }
      co_return;
    }
  }
  // Every key must resolve in the catalogue; one missing key fails the flash before any download
  // starts.
  std::vector<FirmwareBin> bins;
  for (const QString& key : bundle.binKeys) {
    const FirmwareBin* bin = catalog_->bin(key);
    if (!bin) {
      failFlash(QStringLiteral("固件包引用的固件缺失，请稍后重试。"));
      co_return;
    }
    bins.push_back(*bin);
  }
  // stable_sort keeps the bundle's own order among bins of equal rank, so two bins of the same app
  // stay as listed.
  std::stable_sort(bins.begin(), bins.end(), [](const FirmwareBin& a, const FirmwareBin& b) {
    return appOrder(a.app) < appOrder(b.app);
  });

  const int count = static_cast<int>(bins.size());
  std::vector<FirmwareJob> jobs;
  for (int i = 0; i < count; ++i) {
    const FirmwareBin& bin = bins[static_cast<std::size_t>(i)];
    appendLog(QStringLiteral("下载 ") + bin.key);
    update({.downloadTarget = bin.app, .downloadIndex = i, .downloadCount = count, .downloadReceived = 0});
    // A download total that is unknown clears downloadTotal to nullopt rather than keeping the
    // previous bin's total.
    const FirmwareDownloadProgress progress = [this, alive](qint64 received, std::optional<qint64> total) {
      if (!*alive) return;
      update({.downloadReceived = received,
              .downloadTotal = total ? std::optional<std::int64_t>(*total) : std::nullopt});
    };
    std::exception_ptr failure;
    QByteArray image;
    try {
      image = co_await repository->fetchBin(bin, progress);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!*alive || closed_) co_return;
    if (failure) {
      appendLog(QStringLiteral("下载失败：") + firmwareErrorText(failure));
      if (holdsError<FirmwareCrcError>(failure)) {
        failFlash(QStringLiteral("固件文件校验失败，可能是下载过程中损坏了。请重试。"));
      } else if (holdsError<FirmwareNetworkError>(failure)) {
        failFlash(QStringLiteral("下载固件失败，请检查网络连接后重试。"));
      } else {
        failFlash(QStringLiteral("下载固件失败：") + firmwareErrorText(failure));
      }
      co_return;
    }
    // Jobs follow the sorted order, so the updater receives the images system first.
    jobs.push_back({bundle, bin, std::move(image)});
  }
  // The download is over: its share of the progress is full, not more.
  update({.downloadIndex = count,
          .downloadReceived = 0,
          .clearDownloadTarget = true,
          .clearDownloadTotal = true});

  // The downloads took a while: the machine may have started something meanwhile.
  session = connection_.session();
  // The session is read again, as the board may have gone or the machine started work during the
  // downloads.
  if (!session) {
    failFlash(QStringLiteral("设备未连接。"));
    co_return;
  }
  if (state().machineBusy) {
    failFlash(busyText());
    co_return;
  }
  // The runtime lets go of the board so the updater has the session alone; restoreRuntime below
  // brings it back on success and failure alike.
  runtime_.detach();

  FirmwareUpdater::Callbacks callbacks;
  callbacks.onStep = [this, alive](int index, int total, RuvaDeviceApp app, FirmwareStep step) {
    if (!*alive) return;
    update({.step = step, .stepTarget = app, .stepIndex = index, .stepTotal = total});
  };
  callbacks.onLog = [this, alive](const QString& line) {
    if (*alive) appendLog(line);
  };
  callbacks.onWriteProgress = [this, alive](std::int64_t sent, std::int64_t total) {
    if (*alive) onWriteProgress(sent, total);
  };
  // Once the holder is gone every retry question is answered no, so the updater stops asking.
  callbacks.askRetry = [this, alive](QString reason) -> QCoro::Task<bool> {
    if (!*alive) co_return false;
    co_return co_await askRetry(std::move(reason));
  };
  ConnectionCubit* connection = &connection_;
  callbacks.reconnectUsb = [connection](DeviceBoardIdentity board) {
    return connection->reconnectUsbForFirmware(std::move(board));
  };
  FirmwareUpdater updater(session, std::move(callbacks), options_.timer);
  std::optional<QString> failure;
  try {
    // The erase choice is read from settings at this moment, as the dialog set it.
    co_await updater.run(bundle, jobs, settings_.state().firmwareEraseEeprom());
  } catch (const FirmwareFlashError& e) {
    failure = e.message();
  } catch (...) {
    failure = QStringLiteral("固件刷写失败：") + firmwareErrorText(std::current_exception());
  }
  if (!*alive || closed_) co_return;
  // The runtime comes back whatever happened.
  const bool restored = co_await restoreRuntime();
  if (!*alive || closed_) co_return;
  if (failure) {
    failFlash(*failure);
    co_return;
  }
  // A flash that succeeded clears the ignored signature, in settings and in state.
  settings_.setIgnoredFirmware(QString());
  update({.ignoredSignature = QString(), .updating = false, .succeeded = true, .clearDownload = true});
  // A new check follows only when the runtime came back, run as a manual check.
  if (restored) co_await check(false);
}

// Order matters: watchers dropped first so no connection or runtime callback arrives, then closed_
// set, then any waiting retry answered no so the updater can finish, then the repository disposed.
// A second call does nothing.
QCoro::Task<void> FirmwareCubit::close() {
  if (closed_) co_return;
  connectionWatch_.reset();
  runtimeWatch_.reset();
  closed_ = true;
  // exchange empties pendingRetry_ before completing it, so code resumed by the answer already
  // sees no question pending.
  if (pendingRetry_) std::exchange(pendingRetry_, std::nullopt)->complete(false);
  options_.repository->dispose();
  co_return;
}

}  // namespace orbel
