#pragma once

#include <memory>
#include <vector>

#include "connection/device/device_session.h"

namespace orbel {

// What a reconnection after the system image found: the same board again (identified, not yet
// initialised), or none, and every other engraver that answered meanwhile and was left alone.
struct FirmwareReconnect {
  std::shared_ptr<DeviceSession> session;
  std::vector<DeviceBoardIdentity> otherBoards;
};

}  // namespace orbel
