/*
 * Gives the reason a job cannot start now, or none when it can. The checks run in a fixed order:
 * whether a device is attached, whether an offline job keeps it busy, and whether a status has
 * arrived, and then the reported machine state. Only idle lets a job through, and even then an
 * empty canvas blocks it when the caller requires content. A state without its own message is
 * named in a general one.
 */
#include "features/job/job_block_reason.h"

#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// The state's own name as the status report spells it.
QString stateName(GrblState state) {
  const QString name = toString(state);
  // Only the first letter is raised: a name such as "foo" becomes "Foo"; an empty name stays
  // empty.
  return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
}

}  // namespace

std::optional<JobBlockReason> jobBlockReason(const JobBlockInput& input) {
  const AppLocalizations& l10n = AppLocalizations::of();
  if (!input.runtime.attached) {
    // A disconnected link gets its own message; any other phase without an attached device gets
    // the no-device one.
    if (input.phase == ConnectionPhase::disconnected)
      return JobBlockReason{l10n.disconnectTitle(), l10n.confirmDisconnectedBody()};
    return JobBlockReason{l10n.confirmNoDeviceTitle(), l10n.confirmNoDeviceBody()};
  }
  if (input.busyOffline || input.runtime.offlinePhase == OfflineJobPhase::working)
    return JobBlockReason{l10n.confirmDeviceBusyOfflineTitle(), l10n.confirmDeviceBusyOfflineBody()};
  // Until a first status arrives, the state is unknown, so the job waits.
  if (!input.runtime.status)
    return JobBlockReason{l10n.confirmReadingStatusTitle(), l10n.confirmReadingStatusBody()};
  switch (input.runtime.status->state) {
    case GrblState::idle:
      // An empty canvas blocks only callers that require canvas content.
      if (input.requireCanvasContent && input.documentEmpty)
        return JobBlockReason{l10n.confirmCanvasEmptyTitle(), l10n.confirmCanvasEmptyBody()};
      return std::nullopt;
    case GrblState::run:
    case GrblState::jog:
      return JobBlockReason{l10n.confirmDeviceMovingTitle(), l10n.confirmDeviceMovingBody()};
    case GrblState::hold:
      return JobBlockReason{l10n.confirmDeviceHoldTitle(), l10n.confirmDeviceHoldBody()};
    case GrblState::alarm:
      return JobBlockReason{l10n.confirmDeviceAlarmTitle(), l10n.confirmDeviceAlarmBody()};
    case GrblState::door:
      return JobBlockReason{l10n.confirmDeviceDoorTitle(), l10n.confirmDeviceDoorBody()};
    case GrblState::home:
      return JobBlockReason{l10n.confirmDeviceHomingTitle(), l10n.confirmDeviceHomingBody()};
    case GrblState::sleep:
      return JobBlockReason{l10n.confirmDeviceSleepTitle(), l10n.confirmDeviceSleepBody()};
    case GrblState::check:
      return JobBlockReason{l10n.confirmDeviceCheckTitle(), l10n.confirmDeviceCheckBody()};
    // Unknown falls through to the general message carrying the state's name.
    case GrblState::unknown:
      break;
  }
  return JobBlockReason{l10n.confirmDeviceStateTitle(stateName(input.runtime.status->state)),
                        l10n.confirmDeviceStateBody()};
}

}  // namespace orbel
