/*
 * Decides from the GRBL runtime state whether the machine may be driven now. deviceIdleBlock names
 * the first obstacle and deviceIdleBlockText turns it into a notice. The remaining predicates
 * decide when the jog pad and other device actions are enabled, and whether disconnecting needs a
 * confirmation.
 */
#include "features/device/device_idle_check.h"

#include "l10n/app_localizations.h"

namespace orbel {

DeviceIdleBlock deviceIdleBlock(const GrblRuntimeState& state, bool busyOffline) {
  // The order matters: not attached, then busy offline, then no status yet, then the controller's
  // state. An attached device that is busy offline and in alarm reports offlineBusy.
  if (!state.attached) return DeviceIdleBlock::notAttached;
  if (busyOffline) return DeviceIdleBlock::offlineBusy;
  if (!state.status) return DeviceIdleBlock::readingStatus;
  switch (state.status->state) {
    case GrblState::idle:
      return DeviceIdleBlock::none;
    case GrblState::run:
    // Run and jog both count as moving.
    case GrblState::jog:
      return DeviceIdleBlock::moving;
    case GrblState::hold:
      return DeviceIdleBlock::held;
    case GrblState::alarm:
      return DeviceIdleBlock::alarm;
    case GrblState::door:
      return DeviceIdleBlock::doorOpen;
    case GrblState::home:
      return DeviceIdleBlock::homing;
    case GrblState::sleep:
      return DeviceIdleBlock::sleeping;
    case GrblState::check:
      return DeviceIdleBlock::checking;
    // An unrecognised controller state also blocks.
    case GrblState::unknown:
      return DeviceIdleBlock::unknown;
  }
  return DeviceIdleBlock::unknown;
}

QString deviceIdleBlockText(const AppLocalizations& l10n, DeviceIdleBlock block) {
  switch (block) {
    case DeviceIdleBlock::none:
      // none has no text; ensureDeviceIdle returns before asking for one.
      return {};
    case DeviceIdleBlock::notAttached:
      return l10n.ctrlIdleConnectDevice();
    case DeviceIdleBlock::offlineBusy:
      return l10n.ctrlIdleOfflineBusy();
    case DeviceIdleBlock::readingStatus:
      return l10n.ctrlIdleReadingStatus();
    case DeviceIdleBlock::moving:
      return l10n.ctrlIdleMoving();
    case DeviceIdleBlock::held:
      return l10n.ctrlIdleHeld();
    case DeviceIdleBlock::alarm:
      return l10n.ctrlIdleAlarm();
    case DeviceIdleBlock::doorOpen:
      return l10n.ctrlIdleDoorOpen();
    case DeviceIdleBlock::homing:
      return l10n.ctrlIdleHoming();
    case DeviceIdleBlock::sleeping:
      return l10n.ctrlIdleSleeping();
    case DeviceIdleBlock::checking:
      return l10n.ctrlIdleChecking();
    case DeviceIdleBlock::unknown:
      return l10n.ctrlIdleUnknown();
  }
  return {};
}

bool jogPadEnabled(const GrblRuntimeState& state) {
  // The jog state also enables the pad, while deviceActionsEnabled requires idle.
  return state.attached && state.status &&
         (state.status->state == GrblState::idle || state.status->state == GrblState::jog);
}

bool deviceActionsEnabled(const GrblRuntimeState& state) {
  return state.attached && state.status && state.status->state == GrblState::idle;
}

bool disconnectNeedsConfirm(const GrblRuntimeState& state, bool firmwareUpdating) {
  // Uploading, reconnecting and starting count as an offline job in progress; other phases do not.
  const bool uploading = state.offlinePhase == OfflineJobPhase::uploading ||
                         state.offlinePhase == OfflineJobPhase::reconnecting ||
                         state.offlinePhase == OfflineJobPhase::starting;
  // Any one of these being true is enough to require a confirmation.
  return firmwareUpdating || state.streaming || state.jogPreviewing || uploading;
}

}  // namespace orbel
