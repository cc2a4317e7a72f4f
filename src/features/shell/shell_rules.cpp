/*
 * Pure decision functions for the shell. They map a window width to a navigation layout, and a
 * connection phase to the indicator's tint, spin and text. They also read the runtime and firmware
 * state to decide whether a lost link offers to reconnect and what quitting would cut off. None of
 * them keeps state: each answer depends only on its arguments, so callers can ask again whenever
 * the state changes.
 */
#include "features/shell/shell_rules.h"

#include "features/device/grbl_runtime_state.h"
#include "features/firmware/firmware_state.h"
#include "l10n/app_localizations.h"

namespace orbel {

// Worked: 719 gives bottomBar, 720 and 1079 give rail, and 1080 gives extendedRail. A zero or
// negative width falls to bottomBar.
ShellNavLayout shellNavLayoutFor(int width) {
  if (width < 720) return ShellNavLayout::bottomBar;
  if (width < 1080) return ShellNavLayout::rail;
  return ShellNavLayout::extendedRail;
}

IndicatorTint indicatorTintFor(ConnectionPhase phase) {
  switch (phase) {
    case ConnectionPhase::connected:
      return IndicatorTint::connected;
    case ConnectionPhase::connecting:
      return IndicatorTint::connecting;
    case ConnectionPhase::disconnected:
      return IndicatorTint::lost;
    case ConnectionPhase::error:
      return IndicatorTint::failed;
    case ConnectionPhase::idle:
      // Idle, like any value outside the listed cases, leaves the switch and gets the idle tint
      // below.
      break;
  }
  return IndicatorTint::idle;
}

bool indicatorSpins(ConnectionPhase phase) {
  return phase == ConnectionPhase::connecting;
}

QString indicatorText(ConnectionPhase phase, const AppLocalizations& l10n) {
  switch (phase) {
    case ConnectionPhase::connected:
      return l10n.deviceConnected();
    case ConnectionPhase::connecting:
      return l10n.deviceConnecting();
    case ConnectionPhase::disconnected:
      return l10n.disconnectTitle();
    case ConnectionPhase::error:
      return l10n.connectionFailed();
    case ConnectionPhase::idle:
      // Idle falls through to the "not connected" text after the switch.
      break;
  }
  return l10n.deviceNotConnected();
}

bool lostLinkOffersReconnect(const GrblRuntimeState& runtime, const FirmwareState& firmware) {
  // Both phases mean an offline upload will resume on its own, so no dialog is offered for them.
  const bool uploadWaits = runtime.offlinePhase == OfflineJobPhase::uploading ||
                           runtime.offlinePhase == OfflineJobPhase::reconnecting;
  return !uploadWaits && !firmware.updating;
}

CloseRisk closeRiskFor(const GrblRuntimeState& runtime, const FirmwareState& firmware) {
  // The checks run most serious first, so a flash during a streaming job reports flashing and
  // never streaming.
  if (firmware.updating) return CloseRisk::flashing;
  if (runtime.streaming) return CloseRisk::streaming;
  if (runtime.jogPreviewing) return CloseRisk::framing;
  if (runtime.offlinePhase == OfflineJobPhase::uploading ||
      runtime.offlinePhase == OfflineJobPhase::reconnecting)
    return CloseRisk::uploading;
  // A job already stored on the board runs on without the program, so quitting is harmless then.
  return CloseRisk::none;
}

}  // namespace orbel
