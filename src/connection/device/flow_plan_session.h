/*
 * Session overloads of the two planning calls. Each one reads the session's facts through
 * flowDeviceFacts and forwards them to the FlowDeviceFacts version.
 */
#pragma once

#include "connection/device/flow_plan.h"

namespace orbel {

class DeviceSession;

// The storage facts the session read at start, for planning.
FlowDeviceFacts flowDeviceFacts(const DeviceSession& session);

inline std::optional<FlowPlanRejected> flowCapabilityRejection(const DeviceSession& session,
                                                               std::int64_t totalLen = 0) {
  return flowCapabilityRejection(flowDeviceFacts(session), totalLen);
}

// The facts are read anew on each call, so the plan reflects the session's values at the moment of
// the call.
inline FlowPlan planFlowWrite(const DeviceSession& session, std::int64_t totalLen,
                              const FlowRandom& random = defaultFlowRandom()) {
  return planFlowWrite(flowDeviceFacts(session), totalLen, random);
}

}  // namespace orbel
