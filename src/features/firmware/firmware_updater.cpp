/*
 * Drives one bundle flash over a DeviceSession. run sorts the jobs and checks the images offline.
 * When a USB reconnection will follow, it also makes sure the board identity is known. It then
 * runs flashAll, verifyMembers and commitBundle, with one more pass if the user agrees after a
 * verify error, and ends in finish. flashOne switches to the system app, erases, streams the image
 * through writeImage and marks it usable. After a system image, flashAll hands over to
 * afterSystemFlash. Progress leaves through the onStep, onLog and onWriteProgress callbacks.
 * total_ and completed_ are shared between run and writeImage.
 */
#include "features/firmware/firmware_updater.h"
#include "features/firmware/firmware_error_text.h"

#include <algorithm>

#include "connection/device/device_completion.h"
#include "connection/device/device_errors.h"
#include "connection/protocol/ruva/ruva_crc.h"
#include "connection/transport/serial_errors.h"
#include "connection/transport/transport_error.h"
#include "core/logging/app_logger.h"

namespace orbel {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Sort key for run: system first, then grbl, then ruva. Any other value sorts last.
int appOrder(RuvaDeviceApp app) {
  switch (app) {
    case RuvaDeviceApp::system:
      return 0;
    case RuvaDeviceApp::grbl:
      return 1;
    case RuvaDeviceApp::ruva:
      return 2;
  }
  return 3;
}

// A device request made under a label: a time-out or a lost link becomes the user's sentence;
// anything else goes on as it is.
[[noreturn]] void rethrowGuarded(const QString& label, const std::exception_ptr& error) {
  // Rethrows the stored exception to learn its kind. DeviceTimeoutError and transport failures
  // become FirmwareFlashError with the label in front; every other exception propagates with its
  // own type.
  try {
    std::rethrow_exception(error);
  } catch (const DeviceTimeoutError&) {
    throw FirmwareFlashError(label + QStringLiteral(" 超时，设备没有响应。请检查连接后重试。"));
  } catch (...) {
    if (isTransportFailure(error)) {
      throw FirmwareFlashError(label + QStringLiteral(" 时连接已断开（") + errorText(error) +
                               QStringLiteral("）。"));
    }
    throw;
  }
}

}  // namespace

// A null timer is replaced by a QtDeviceTimer, so timer_ is never null after construction.
FirmwareUpdater::FirmwareUpdater(std::shared_ptr<DeviceSession> session, Callbacks callbacks,
                                 std::shared_ptr<DeviceTimer> timer)
    : session_(std::move(session)),
      callbacks_(std::move(callbacks)),
      timer_(timer ? std::move(timer) : std::make_shared<QtDeviceTimer>()) {}

void FirmwareUpdater::step(int index, int total, RuvaDeviceApp app, FirmwareStep s) {
  if (callbacks_.onStep) callbacks_.onStep(index, total, app, s);
}

void FirmwareUpdater::log(const QString& text) {
  AppLogger::instance().info(QStringLiteral("[固件] ") + text);
  if (callbacks_.onLog) callbacks_.onLog(text);
}

QCoro::Task<void> FirmwareUpdater::sleep(milliseconds delay) {
  DeviceCompletion<bool> done;
  // The handle stays in scope until the completion fires and the co_await returns.
  ListenerHandle handle = timer_->after(delay, [done] { done.complete(true); });
  co_await done;
}

void FirmwareUpdater::checkImages(const std::vector<FirmwareJob>& ordered) {
  // Each refusal ends with the same note that the device is untouched. That holds because run
  // calls checkImages before any frame is sent.
  const QString untouched = QStringLiteral("已停止刷写，设备没有改动。");
  for (const FirmwareJob& job : ordered) {
    const QString& key = job.bin.key;
    const std::int64_t size = job.image.size();
    // An empty image, or one larger than kMaxImageBytes, is refused before its CRC is computed.
    if (size == 0 || size > kMaxImageBytes) {
      throw FirmwareFlashError(key + QStringLiteral(" 固件大小异常（") + QString::number(size) +
                               QStringLiteral(" 字节）。") + untouched);
    }
    const std::uint32_t crc = ruvaCrc32(job.image);
    if (crc != job.bin.binCrc) {
      throw FirmwareFlashError(key + QStringLiteral(" 固件文件校验失败（期望 CRC 0x") +
                               upperHex(job.bin.binCrc) + QStringLiteral("，实际 0x") + upperHex(crc) +
                               QStringLiteral("）。") + untouched);
    }
    // Its area ends where the next image of the bundle begins, or at the end of the address space.
    std::uint64_t areaEnd = std::uint64_t{1} << 32;
    // Example: a job at 0x8000 with others at 0x4000 and 0x20000. Only 0x20000 is at or above it,
    // so areaEnd becomes 0x20000 and the area is 0x18000 bytes. An equal address is refused
    // outright.
    for (const FirmwareJob& other : ordered) {
      if (&other != &job && other.bin.binFlashAddr >= job.bin.binFlashAddr) {
        if (other.bin.binFlashAddr == job.bin.binFlashAddr) {
          throw FirmwareFlashError(key + QStringLiteral(" 和 ") + other.bin.key +
                                   QStringLiteral(" 的 Flash 地址相同（0x") + upperHex(job.bin.binFlashAddr) +
                                   QStringLiteral("）。") + untouched);
        }
        areaEnd = std::min<std::uint64_t>(areaEnd, other.bin.binFlashAddr);
      }
    }
    // Every other address still counted lies strictly above the job's, so this subtraction is at
    // least 1 and cannot wrap. For the topmost image it is 2^32 minus its address.
    const std::uint64_t area = areaEnd - job.bin.binFlashAddr;
    if (static_cast<std::uint64_t>(size) > area) {
      throw FirmwareFlashError(key + QStringLiteral(" 固件（") + QString::number(size) +
                               QStringLiteral(" 字节）超出它的 Flash 区域（0x") +
                               upperHex(job.bin.binFlashAddr) + QStringLiteral(" 起 ") +
                               QString::number(area) + QStringLiteral(" 字节）。") + untouched);
    }
  }
}

QCoro::Task<void> FirmwareUpdater::run(FirmwareBundle bundle, std::vector<FirmwareJob> jobs,
                                       bool eraseEeprom) {
  // stable_sort keeps the catalogue order among jobs of the same app.
  std::stable_sort(jobs.begin(), jobs.end(), [](const FirmwareJob& a, const FirmwareJob& b) {
    return appOrder(a.bin.app) < appOrder(b.bin.app);
  });
  total_ = 0;
  // total_ sums every image once. writeImage reports completed_ + sent against it, so the bar
  // spans all images.
  for (const FirmwareJob& job : jobs) total_ += job.image.size();
  checkImages(jobs);

  // Over USB the board comes back after its system image through a port scan; without its model
  // and serial another engraver could pass for it, so that is settled before anything is sent.
  std::shared_ptr<DeviceSession> session = session_;
  // The identity is needed only for a USB link with a system image, because afterSystemFlash
  // rescans ports only on USB.
  const bool reconnects = session->transport().kind() == TransportKind::usb &&
                          std::any_of(jobs.begin(), jobs.end(), [](const FirmwareJob& j) {
                            return j.bin.app == RuvaDeviceApp::system;
                          });
  if (reconnects && !session->boardIdentity()) {
    // A failed read is swallowed here. The still-missing identity is then caught by the check
    // below, before any frame is sent.
    try {
      co_await session->readBaseInfo();
    } catch (...) {
    }
  }
  // board_ is kept for reconnectUsb, which accepts only a rescanned board with this identity.
  board_ = session->boardIdentity();
  if (reconnects && !board_) {
    throw FirmwareFlashError(
        QStringLiteral("读不到设备的型号和序列号，刷写后无法确认重连的是同一台设备。已停止刷写，设备没有改动"
                       "。请重新连接设备后重试。"));
  }

  QStringList keys;
  for (const FirmwareJob& job : jobs) keys << job.bin.key;
  log(QStringLiteral("准备刷写固件包 ") + bundle.display() + QStringLiteral("：") +
      QString::number(jobs.size()) + QStringLiteral(" 个固件（") + keys.join(QStringLiteral(" → ")) +
      QStringLiteral("）"));
  if (eraseEeprom) log(QStringLiteral("本次会擦除配置区（EEPROM）"));

  // At most two passes. completed_ restarts so progress begins again from zero. Only
  // BundleVerifyError, from verifyMembers or commitBundle, leads to a retry, and on the second
  // pass even that is rethrown. Any other error leaves run at once.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    completed_ = 0;
    std::optional<QString> verifyFailure;
    try {
      co_await flashAll(jobs, eraseEeprom);
      co_await verifyMembers(jobs);
      co_await commitBundle(bundle);
    } catch (const BundleVerifyError& e) {
      if (attempt == 2) throw;
      verifyFailure = e.message();
    }
    if (!verifyFailure) break;
    bool again = false;
    // Without an askRetry callback the answer stays false, and the run ends with the verify reason
    // plus a cancellation note.
    if (callbacks_.askRetry) again = co_await callbacks_.askRetry(*verifyFailure);
    if (!again) throw FirmwareFlashError(*verifyFailure + QStringLiteral("\n已取消本次更新。"));
    log(QStringLiteral("客户选择整包重刷"));
  }
  // Reached only after a pass with no verify failure.
  co_await finish();
}

QCoro::Task<void> FirmwareUpdater::flashAll(const std::vector<FirmwareJob>& jobs, bool eraseEeprom) {
  const int count = static_cast<int>(jobs.size());
  for (int i = 0; i < count; ++i) {
    co_await flashOne(jobs[i], i, count, eraseEeprom);
    // afterSystemFlash runs right after a system image and before the next image. On USB it may
    // replace session_, which every later step reads afresh.
    if (jobs[i].bin.app == RuvaDeviceApp::system) co_await afterSystemFlash(jobs[i], i, count);
  }
}

QCoro::Task<void> FirmwareUpdater::flashOne(const FirmwareJob& job, int index, int count, bool eraseEeprom) {
  const FirmwareBin& bin = job.bin;
  const QString& key = bin.key;
  step(index, count, bin.app, FirmwareStep::switching);
  std::shared_ptr<DeviceSession> session = session_;
  // Every image begins with a switch to the system application, even when the previous image
  // already left the board there.
  if (!co_await session->switchAppWise(RuvaDeviceApp::system)) {
    throw FirmwareFlashError(
        QStringLiteral("无法进入固件升级模式（切换到 system 失败）。请确认设备已开机且连接正常。"));
  }
  co_await sleep(milliseconds(500));

  step(index, count, bin.app, FirmwareStep::erasing);
  log(QStringLiteral("擦除 ") + key + QStringLiteral("（0x") + upperHex(bin.binFlashAddr) +
      QStringLiteral("，") + QString::number(job.image.size()) + QStringLiteral(" 字节）"));
  int erased = 0;
  try {
    // The erase covers exactly the image length from its flash address. A nonzero return is a
    // device error code and stops the flash.
    erased = co_await session->eraseFlash(bin.binFlashAddr, static_cast<std::uint32_t>(job.image.size()));
  } catch (...) {
    rethrowGuarded(QStringLiteral("擦除 Flash"), std::current_exception());
  }
  if (erased != 0) {
    throw FirmwareFlashError(QStringLiteral("擦除 Flash 失败（错误码 ") + QString::number(erased) +
                             QStringLiteral("）。"));
  }

  step(index, count, bin.app, FirmwareStep::writing);
  log(QStringLiteral("写入 ") + key);
  co_await writeImage(job);

  step(index, count, bin.app, FirmwareStep::verifying);
  log(QStringLiteral("置 ") + key + QStringLiteral(" 可用"));
  // The request is built from the catalogue entry and the bundle's supported hardware range, with
  // the erase flag passed down from run.
  RuvaSetAppRequest request;
  request.eraseEeprom = eraseEeprom;
  request.appCode = ruvaAppCode(bin.app);
  request.version = bin.fwVersion;
  request.flashAddr = bin.binFlashAddr;
  request.length = static_cast<std::uint32_t>(job.image.size());
  request.checkCode = bin.binCheckCode;
  request.hwLowest = job.bundle.hwSupported.lowest;
  request.hwHighest = job.bundle.hwSupported.highest;

  std::optional<int> result;
  // A system image over Bluetooth gets a 3 s limit. A time-out is tolerated and leaves result
  // empty, a lost link throws, and any other exception propagates unchanged.
  if (bin.app == RuvaDeviceApp::system && session->transport().kind() == TransportKind::ble) {
    // Over Bluetooth the board may restart before it answers; the check after the restart decides.
    std::exception_ptr failure;
    try {
      result = co_await session->setApp(request, seconds(3));
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      if (isTransportFailure(failure)) {
        throw FirmwareFlashError(QStringLiteral("置 app 可用时连接已断开（") + errorText(failure) +
                                 QStringLiteral("）。"));
      }
      try {
        std::rethrow_exception(failure);
      } catch (const DeviceTimeoutError&) {
        log(QStringLiteral("未收到应答（设备已重启），重启后读 App 表验证"));
      }
    } else if (*result == 0) {
      log(key + QStringLiteral(" 应答成功（重启后还会复核）"));
    }
  } else {
    try {
      // Every other case allows 20 s, and both a time-out and a lost link become the user's
      // sentence.
      result = co_await session->setApp(request, seconds(20));
    } catch (...) {
      rethrowGuarded(QStringLiteral("置 app 可用"), std::current_exception());
    }
    if (*result == 0) log(key + QStringLiteral(" 刷写成功"));
  }
  // result is empty only after a tolerated Bluetooth time-out, which skips this check and leaves
  // the verdict to the restart check.
  if (result && *result != 0) {
    throw FirmwareFlashError(key + QStringLiteral(" 校验失败（错误码 ") + QString::number(*result) +
                             QStringLiteral("）。固件没有生效，设备仍在用原来的版本。"));
  }
}

QCoro::Task<void> FirmwareUpdater::writeImage(const FirmwareJob& job) {
  std::shared_ptr<DeviceSession> session = session_;
  LoggingTransport& transport = session->transport();
  const std::vector<RuvaFrame> frames = buildWriteFlashFrames(job.image, job.bin.binFlashAddr);
  const std::int64_t length = job.image.size();
  std::int64_t sent = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Before each frame, waits in 5 ms steps while the transport holds more than kBacklogLimit
    // bytes. Ten seconds of backlog, counted from the start of that wait, ends the flash.
    const milliseconds waitStarted = timer_->now();
    while (transport.pendingBytes() > kBacklogLimit) {
      if (timer_->now() - waitStarted >= seconds(10)) {
        throw FirmwareFlashError(QStringLiteral("传输积压超过 10 秒没有排空，连接可能已经不通。"));
      }
      co_await sleep(milliseconds(5));
    }
    try {
      session->sendFrame(frames[i]);
    } catch (...) {
      throw FirmwareFlashError(QStringLiteral("连接已断开（") + errorText(std::current_exception()) +
                               QStringLiteral("）。固件没有刷完，请重新连接设备后重试。"));
    }
    // Assumes each frame carries kFlashBlock bytes and caps the count at the image length, so a
    // short last frame still reports exactly the image size.
    sent = std::min<std::int64_t>(sent + kFlashBlock, length);
    if (callbacks_.onWriteProgress) callbacks_.onWriteProgress(completed_ + sent, total_);
    const milliseconds pacing = transport.pacingHint();
    // With a pacing hint, every frame waits that long. Otherwise every eighth frame takes a
    // zero-length sleep and returns through the timer.
    if (pacing > milliseconds(0)) {
      co_await sleep(pacing);
    } else if ((i + 1) % 8 == 0) {
      co_await sleep(milliseconds(0));
    }
  }
  co_await session->waitTransportDrain();
  // completed_ grows only after the transport has drained, so the next image's progress continues
  // from the full size of this one.
  completed_ += length;
}

}  // namespace orbel
