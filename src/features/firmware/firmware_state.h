#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "connection/protocol/ruva/bundle_status.h"
#include "connection/protocol/ruva/ruva_device_app.h"
#include "features/firmware/firmware_catalog_bundle.h"
#include "features/firmware/firmware_step.h"

namespace orbel {

enum class FirmwareCheckPhase { idle, checking, done, failed };

// Everything the firmware screens show: the last check, the bundles on offer, and a running or
// finished flash with its download and write progress and its log.
struct FirmwareState {
  FirmwareCheckPhase checkPhase = FirmwareCheckPhase::idle;
  std::optional<QString> checkError;
  std::vector<FirmwareBundle> bundles;         // release channels, oldest first
  std::vector<FirmwareBundle> previewBundles;  // the same with the preview channel
  std::optional<BundleStatus> installedBundle;
  std::vector<RuvaDeviceApp> missingApps;
  QString ignoredSignature;
  bool promptPending = false;
  std::optional<QString> verifyRetryReason;
  bool updating = false;
  std::optional<FirmwareStep> step;
  std::optional<RuvaDeviceApp> stepTarget;
  int stepIndex = 0;
  int stepTotal = 0;
  std::int64_t writeSent = 0;
  std::int64_t writeTotal = 0;
  std::optional<RuvaDeviceApp> downloadTarget;
  int downloadIndex = 0;
  int downloadCount = 0;
  std::int64_t downloadReceived = 0;
  std::optional<std::int64_t> downloadTotal;
  QStringList log;
  std::optional<QString> failure;
  bool succeeded = false;
  // The machine is working (online job, framing, offline upload or work) or not idle: no prompt
  // and no flash now.
  bool machineBusy = false;

  bool operator==(const FirmwareState&) const = default;

  // An absent field keeps its value; a given optional (even empty) replaces it.
  struct Changes {
    std::optional<FirmwareCheckPhase> checkPhase;
    std::optional<std::optional<QString>> checkError;
    std::optional<std::vector<FirmwareBundle>> bundles;
    std::optional<std::vector<FirmwareBundle>> previewBundles;
    std::optional<std::optional<BundleStatus>> installedBundle;
    std::optional<std::vector<RuvaDeviceApp>> missingApps;
    std::optional<QString> ignoredSignature;
    std::optional<bool> promptPending;
    std::optional<std::optional<QString>> verifyRetryReason;
    std::optional<bool> updating;
    std::optional<std::optional<FirmwareStep>> step;
    std::optional<std::optional<RuvaDeviceApp>> stepTarget;
    std::optional<int> stepIndex;
    std::optional<int> stepTotal;
    std::optional<std::int64_t> writeSent;
    std::optional<std::int64_t> writeTotal;
    std::optional<std::optional<RuvaDeviceApp>> downloadTarget;
    std::optional<int> downloadIndex;
    std::optional<int> downloadCount;
    std::optional<std::int64_t> downloadReceived;
    std::optional<std::optional<std::int64_t>> downloadTotal;
    std::optional<QStringList> log;
    std::optional<std::optional<QString>> failure;
    std::optional<bool> succeeded;
    std::optional<bool> machineBusy;
    bool clearCheckError = false;
    bool clearFailure = false;
    bool clearVerifyRetry = false;
    bool clearDownloadTarget = false;
    bool clearDownloadTotal = false;
    // Empties the download target and total and sets its index, count and received to 0.
    bool clearDownload = false;
  };

  FirmwareState copyWith(const Changes& changes) const;

  const FirmwareBundle* latest() const { return bundles.empty() ? nullptr : &bundles.back(); }
  const FirmwareBundle* previewLatest() const {
    return previewBundles.empty() ? nullptr : &previewBundles.back();
  }
  // No installed bundle, channel code 0 or 255, or a version part above 10.
  bool installedInvalid() const;
  bool hasUpdate() const;
  bool hasPreviewUpdate() const;
  bool previewOnlyUpdate() const { return hasPreviewUpdate() && !hasUpdate(); }
  bool deviceIncomplete() const { return !missingApps.empty(); }
  // "" without a latest bundle, else "bundle=" + channel code + ":" + version text.
  QString signature() const;
  bool ignored() const;
  bool shouldPrompt() const;
  bool needsAttention() const { return deviceIncomplete() || hasUpdate() || hasPreviewUpdate(); }
  // 0 to 1 over the download (first tenth) and the writing (the rest).
  double overallProgress() const;
};

}  // namespace orbel
