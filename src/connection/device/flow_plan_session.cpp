/*
 * Copies the storage facts a DeviceSession holds into the plain FlowDeviceFacts, so planning
 * itself never needs a session.
 */
#include "connection/device/flow_plan_session.h"

#include "connection/device/device_session.h"

namespace orbel {

FlowDeviceFacts flowDeviceFacts(const DeviceSession& session) {
  return FlowDeviceFacts{session.flowUnsupportedReason(), session.bundle(), session.sFlashSize(),
                         session.sFlashValidSize(), session.blockSize()};
}

}  // namespace orbel
