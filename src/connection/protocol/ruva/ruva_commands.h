#pragma once

#include <cstdint>

#include "connection/protocol/ruva/ruva_device_app.h"
#include "connection/protocol/ruva/ruva_frame.h"
#include "connection/protocol/ruva/ruva_version.h"

namespace orbel {

// Command groups: the high four bits of the command byte.
namespace RuvaCmd {
inline constexpr std::uint8_t identify = 0x00;
inline constexpr std::uint8_t info = 0x10;
inline constexpr std::uint8_t control = 0x20;
inline constexpr std::uint8_t transfer = 0x30;
}  // namespace RuvaCmd

// The frames the host sends outside offline upload and flashing; all end in the fixed tail.
RuvaFrame buildIdentify();                    // 0x00 v1: 01 5A A5
RuvaFrame buildReadBaseInfo();                // 0x10 v0: 01 01 00
RuvaFrame buildReadExtendedInfo();            // 0x10 v0: 01 02 00
RuvaFrame buildReadAppInfo();                 // 0x10 v0: 01 08 00
RuvaFrame buildReadSystemStatus();            // 0x10 v0: 01 10 00
RuvaFrame buildReadFlowStatus();              // 0x10 v0: 02 01 04
RuvaFrame buildSwitchApp(RuvaDeviceApp app);  // 0x20 v0: 01, code, 00
RuvaFrame buildSwitchApp(int appCode);
RuvaFrame buildPowerControl();  // 0x20 v0: 02 01 00, switch the board on
// 0x20 v0: 08, channel code, major, minor, patch (each the low byte).
RuvaFrame buildSetBundleInfo(int channelCode, const RuvaVersion& version);

}  // namespace orbel
