/*
 * Decides which ways a file can go and what the dialog says. Offline needs a ready flow plan, and
 * online needs a size within the streaming limit. A rejected plan supplies the fallback text, and
 * the too-large text is set only when neither way is possible.
 */
#include "features/job/gcode_file_send_plan.h"

#include "features/job/job_formats.h"
#include "l10n/app_localizations.h"

namespace orbel {

GcodeFileSendPlan GcodeFileSendPlan::of(const FlowPlan& plan, std::int64_t size) {
  const AppLocalizations& l10n = AppLocalizations::of();
  GcodeFileSendPlan out;
  out.offlinePossible = std::holds_alternative<FlowPlanReady>(plan);
  // The limit is 67,108,864 bytes (64 MiB); a file of exactly that size may still stream.
  out.onlinePossible = size <= kOnlineLimit;
  if (const auto* rejected = std::get_if<FlowPlanRejected>(&plan)) {
    switch (rejected->kind) {
      case FlowRejectKind::firmwareTooOld:
      case FlowRejectKind::firmwareNoInfo:
      case FlowRejectKind::noFlash:
        out.fallbackText = l10n.gcodeFileOfflineUnavailable();
        break;
      case FlowRejectKind::tooLargeUpgradable:
      case FlowRejectKind::tooLargeMaxed:
        out.fallbackText = l10n.gcodeFileOfflineTooLarge(fmtJobSize(rejected->capacity));
        break;
    }
  }
  // Written only when neither offline nor online sending is possible.
  if (!out.sendable()) out.tooLargeText = l10n.gcodeFileOnlineTooLarge(fmtJobSize(size));
  return out;
}

}  // namespace orbel
