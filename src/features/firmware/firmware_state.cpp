/*
 * Turns a FirmwareState value into the decisions the firmware screens make. copyWith builds an
 * altered copy from a Changes record and leaves the original as it was. The query methods combine
 * the installed bundle status, the newest offered bundles, the ignored signature and the busy flag
 * into update and prompt answers. overallProgress maps the download and write counters onto a
 * single figure from 0 to 1.
 */
#include "features/firmware/firmware_state.h"

#include <algorithm>

namespace orbel {

namespace {

template <typename T>
void take(T& field, const std::optional<T>& value) {
  // Only a present outer optional overwrites the field. Because Changes nests optionals, an outer
  // value that holds an empty inner one sets the field to empty.
  if (value) field = *value;
}

double clamp01(double value) {
  return std::clamp(value, 0.0, 1.0);
}

bool updateOver(const FirmwareBundle* latest, bool installedInvalid,
                const std::optional<BundleStatus>& installed) {
  // With no offered bundle there is nothing to update to, whatever is installed.
  if (!latest) return false;
  // An invalid installed record counts as outdated. installedInvalid is true whenever
  // installedBundle is empty, so the short-circuit means the dereference only runs when it holds a
  // value.
  return installedInvalid || latest->newerThanStatus(*installed);
}

}  // namespace

FirmwareState FirmwareState::copyWith(const Changes& c) const {
  FirmwareState next = *this;
  take(next.checkPhase, c.checkPhase);
  take(next.checkError, c.checkError);
  take(next.bundles, c.bundles);
  take(next.previewBundles, c.previewBundles);
  take(next.installedBundle, c.installedBundle);
  take(next.missingApps, c.missingApps);
  take(next.ignoredSignature, c.ignoredSignature);
  take(next.promptPending, c.promptPending);
  take(next.verifyRetryReason, c.verifyRetryReason);
  take(next.updating, c.updating);
  take(next.step, c.step);
  take(next.stepTarget, c.stepTarget);
  take(next.stepIndex, c.stepIndex);
  take(next.stepTotal, c.stepTotal);
  take(next.writeSent, c.writeSent);
  take(next.writeTotal, c.writeTotal);
  take(next.downloadTarget, c.downloadTarget);
  take(next.downloadIndex, c.downloadIndex);
  take(next.downloadCount, c.downloadCount);
  take(next.downloadReceived, c.downloadReceived);
  take(next.downloadTotal, c.downloadTotal);
  take(next.log, c.log);
  take(next.failure, c.failure);
  take(next.succeeded, c.succeeded);
  take(next.machineBusy, c.machineBusy);
  // The clear flags run after every take, so a clear wins over a value given for the same field in
  // the same Changes.
  if (c.clearCheckError) next.checkError.reset();
  if (c.clearFailure) next.failure.reset();
  if (c.clearVerifyRetry) next.verifyRetryReason.reset();
  if (c.clearDownloadTarget) next.downloadTarget.reset();
  if (c.clearDownloadTotal) next.downloadTotal.reset();
  if (c.clearDownload) {
    next.downloadTarget.reset();
    next.downloadTotal.reset();
    next.downloadIndex = 0;
    next.downloadCount = 0;
    next.downloadReceived = 0;
  }
  return next;
}

bool FirmwareState::installedInvalid() const {
  if (!installedBundle) return true;
  const int code = installedBundle->channelCode;
  const RuvaVersion& v = installedBundle->version;
  return code == 0 || code == 255 || v.major > 10 || v.minor > 10 || v.patch > 10;
}

bool FirmwareState::hasUpdate() const {
  return updateOver(latest(), installedInvalid(), installedBundle);
}

bool FirmwareState::hasPreviewUpdate() const {
  return updateOver(previewLatest(), installedInvalid(), installedBundle);
}

QString FirmwareState::signature() const {
  const FirmwareBundle* bundle = latest();
  if (!bundle) return {};
  return QStringLiteral("bundle=") + QString::number(bundle->channelCode) + QLatin1Char(':') +
         bundle->bundleVersion.toString();
}

bool FirmwareState::ignored() const {
  const QString s = signature();
  // The empty check keeps a state with no latest bundle from counting as ignored when
  // ignoredSignature is empty too.
  return !s.isEmpty() && s == ignoredSignature;
}

bool FirmwareState::shouldPrompt() const {
  // Only a release update can prompt; a preview-only update never does, and neither does a bundle
  // whose signature the user ignored.
  return promptPending && missingApps.empty() && hasUpdate() && !ignored() && !machineBusy;
}

double FirmwareState::overallProgress() const {
  // Outside a flash the figure is 1 after success and 0 otherwise, whatever the counters hold.
  if (!updating) return succeeded ? 1.0 : 0.0;
  if (writeTotal > 0) {
    // Writing fills 0.1 to 1.0. For example, writeSent 500 of writeTotal 1000 gives 0.1 + 0.9 *
    // 0.5 = 0.55.
    return clamp01(0.1 + 0.9 * clamp01(static_cast<double>(writeSent) / static_cast<double>(writeTotal)));
  }
  if (downloadCount > 0) {
    double fraction = 0;
    if (downloadTotal && *downloadTotal > 0) {
      fraction = clamp01(static_cast<double>(downloadReceived) / static_cast<double>(*downloadTotal));
    }
    // Each download gets an equal share of the first tenth. For example, downloadIndex 1 of
    // downloadCount 2, with half of the current file received, gives 0.1 * 1.5 / 2 = 0.075. An
    // absent or zero total counts the current file as 0.
    return clamp01(0.1 * (downloadIndex + fraction) / downloadCount);
  }
  return 0;
}

}  // namespace orbel
