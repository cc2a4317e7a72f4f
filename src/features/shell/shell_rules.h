#pragma once

#include "features/device/connection_phase.h"

namespace orbel {

class AppLocalizations;
struct FirmwareState;
struct GrblRuntimeState;

// How the shell places its navigation for a window width in logical pixels.
enum class ShellNavLayout {
  // Below 720: a bar along the bottom.
  bottomBar,
  // A rail on the left with icons only.
  rail,
  // From 1080 on: the rail with its labels beside the icons.
  extendedRail,
};

ShellNavLayout shellNavLayoutFor(int width);

// The tint of the connection indicator; one per connection phase.
enum class IndicatorTint { connected, connecting, lost, failed, idle };

IndicatorTint indicatorTintFor(ConnectionPhase phase);
bool indicatorSpins(ConnectionPhase phase);
// The phase as the indicator names it ("Connected", "Connecting...", ...).
QString indicatorText(ConnectionPhase phase, const AppLocalizations& l10n);

// What a lost link leads to: the disconnect dialog, or nothing while an offline upload waits to
// resume on the new link or a firmware flash restarts the board (both reconnect by themselves).
bool lostLinkOffersReconnect(const GrblRuntimeState& runtime, const FirmwareState& firmware);

// Work that quitting the program would cut off mid-way, most serious first.
enum class CloseRisk {
  none,
  // A flash in progress: the board may be left without a working firmware.
  flashing,
  // An online job streams: the machine stops mid-job, the beam possibly on.
  streaming,
  // The framing beam traces the job's outline.
  framing,
  // An offline job is being written into the board (or waits to resume).
  uploading,
};

CloseRisk closeRiskFor(const GrblRuntimeState& runtime, const FirmwareState& firmware);

}  // namespace orbel
