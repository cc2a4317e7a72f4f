#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "connection/device/device_session.h"
#include "connection/device/device_timer.h"
#include "features/firmware/firmware_flash_error.h"
#include "features/firmware/firmware_job.h"
#include "features/firmware/firmware_reconnect.h"
#include "features/firmware/firmware_step.h"

namespace orbel {

// Flashes one bundle: each image through the board's system application (erase, write, set
// usable), the reconnection after the system image, the check codes read back, the bundle
// identity, and back to GRBL; once more on the user's word when the members do not verify.
// Created by the firmware holder for one run, after every image has downloaded and passed its
// CRC check; nothing else talks to the board meanwhile.
class FirmwareUpdater {
 public:
  struct Callbacks {
    // Step index, step total, application, step.
    std::function<void(int, int, RuvaDeviceApp, FirmwareStep)> onStep;
    // One line of the running log, without the "[固件] " prefix.
    std::function<void(const QString&)> onLog;
    // Image bytes sent so far (all images), and in total.
    std::function<void(std::int64_t, std::int64_t)> onWriteProgress;
    // The members did not verify: may the whole bundle be flashed once more? Gets the reason.
    std::function<QCoro::Task<bool>(QString)> askRetry;
    // After the system image on a USB link: find the board again; only this engraver counts.
    std::function<QCoro::Task<FirmwareReconnect>(DeviceBoardIdentity)> reconnectUsb;
  };

  // The largest image taken; the catalogue's downloads are capped alike.
  static constexpr std::int64_t kMaxImageBytes = 16 * 1024 * 1024;
  static constexpr qint64 kBacklogLimit = 2048;

  // `timer` drives the updater's own waits (restart, reconnection, backlog); real time when null.
  FirmwareUpdater(std::shared_ptr<DeviceSession> session, Callbacks callbacks,
                  std::shared_ptr<DeviceTimer> timer = nullptr);

  // Completes once the bundle is flashed, verified, recorded and the board is back in GRBL;
  // otherwise throws FirmwareFlashError (BundleVerifyError included) with the user's text.
  QCoro::Task<void> run(FirmwareBundle bundle, std::vector<FirmwareJob> jobs, bool eraseEeprom);

  // The session now in use: another one after a USB reconnection.
  std::shared_ptr<DeviceSession> session() const { return session_; }

  // Refuses, before any frame, images that could hurt the board: a CRC other than the
  // catalogue's, an empty or oversized image, or one that runs into the next image's area or
  // past the 32-bit address space. Throws FirmwareFlashError.
  static void checkImages(const std::vector<FirmwareJob>& ordered);

 private:
  QCoro::Task<void> flashAll(const std::vector<FirmwareJob>& jobs, bool eraseEeprom);
  QCoro::Task<void> flashOne(const FirmwareJob& job, int index, int count, bool eraseEeprom);
  QCoro::Task<void> writeImage(const FirmwareJob& job);
  QCoro::Task<void> afterSystemFlash(const FirmwareJob& job, int index, int count);
  QCoro::Task<void> reconnectUsb(int index, int count);
  QCoro::Task<void> verifySystemAfterRestart(const FirmwareJob& job);
  QCoro::Task<void> verifyMembers(const std::vector<FirmwareJob>& jobs);
  QCoro::Task<void> commitBundle(const FirmwareBundle& bundle);
  QCoro::Task<void> finish();
  QCoro::Task<RuvaAppInfo> readAppTableGuarded();
  QCoro::Task<void> sleep(std::chrono::milliseconds delay);

  void step(int index, int total, RuvaDeviceApp app, FirmwareStep step);
  void log(const QString& text);

  std::shared_ptr<DeviceSession> session_;
  Callbacks callbacks_;
  std::shared_ptr<DeviceTimer> timer_;
  std::optional<DeviceBoardIdentity> board_;
  std::int64_t total_ = 0;
  std::int64_t completed_ = 0;
};

}  // namespace orbel
