#pragma once

#include <QString>
#include <optional>

#include "features/device/grbl_runtime_state.h"

namespace orbel {

class AppLocalizations;

// Why the head may not be jogged right now, or none when it may. The first reason that applies
// wins: no device, a job running from the device's storage, no status yet, then the state.
enum class DeviceIdleBlock {
  none,
  notAttached,
  offlineBusy,
  readingStatus,
  moving,
  held,
  alarm,
  doorOpen,
  homing,
  sleeping,
  checking,
  unknown,
};

DeviceIdleBlock deviceIdleBlock(const GrblRuntimeState& state, bool busyOffline);
// The notice for a block; empty for none.
QString deviceIdleBlockText(const AppLocalizations& l10n, DeviceIdleBlock block);
// The jog pad moves only while idle or already jogging.
bool jogPadEnabled(const GrblRuntimeState& state);
// Homing and the settings editor need an idle machine.
bool deviceActionsEnabled(const GrblRuntimeState& state);
// Disconnecting would cut off work in progress: an online job, a framing run, an offline upload
// (a job already working from the device's storage goes on by itself) or a firmware update.
bool disconnectNeedsConfirm(const GrblRuntimeState& state, bool firmwareUpdating);

}  // namespace orbel
