/*
 * Prints capability reasons for logs and decides which reason, if any, keeps a board from taking
 * offline jobs. It checks the application table and firmware before the storage, and returns the
 * first reason that holds.
 */
#include "connection/device/flow_unsupported_reason.h"

#include "connection/protocol/ruva/bundle_status.h"

namespace orbel {

QString toString(FlowUnsupportedReason reason) {
  switch (reason) {
    case FlowUnsupportedReason::noAppInfo:
      return QStringLiteral("noAppInfo");
    case FlowUnsupportedReason::firmwareTooOld:
      return QStringLiteral("firmwareTooOld");
    case FlowUnsupportedReason::noFlash:
      return QStringLiteral("noFlash");
    case FlowUnsupportedReason::noFlashInfo:
      return QStringLiteral("noFlashInfo");
  }
  // A value outside the enum prints as noAppInfo.
  return QStringLiteral("noAppInfo");
}

std::optional<FlowUnsupportedReason> flowUnsupportedReason(const std::optional<RuvaAppInfo>& appInfo,
                                                           std::int64_t sFlashSize,
                                                           std::optional<std::int64_t> sFlashValidSize,
                                                           std::optional<std::int64_t> blockSize) {
  if (!appInfo) return FlowUnsupportedReason::noAppInfo;
  const auto bundle = BundleStatus::fromAppInfo(*appInfo);
  if (!bundle) return FlowUnsupportedReason::firmwareTooOld;
  // A channel of 0 or 255 marks a legacy bundle and is rejected as too old, whatever its version.
  if (bundle->channelCode == 0 || bundle->channelCode == 255) return FlowUnsupportedReason::firmwareTooOld;
  const RuvaVersion& v = bundle->version;
  // Any version part over 10 is rejected before the 3.0.0 comparison, so a version such as 12.0.0
  // still counts as too old.
  if (v.major > 10 || v.minor > 10 || v.patch > 10) return FlowUnsupportedReason::firmwareTooOld;
  if (v < RuvaVersion{3, 0, 0}) return FlowUnsupportedReason::firmwareTooOld;
  // Storage is checked only after the firmware passes, so a board with old firmware and no flash
  // reports firmwareTooOld.
  if (sFlashSize < 1) return FlowUnsupportedReason::noFlash;
  // A zero or negative block size is treated the same as a block size that was not reported.
  if (!sFlashValidSize || !blockSize || *blockSize <= 0) return FlowUnsupportedReason::noFlashInfo;
  return std::nullopt;
}

}  // namespace orbel
