/*
 * Builds the fixed-tail request frames the host sends to identify, read information, switch
 * applications, power the board and set bundle info; each is a command byte plus a short payload.
 */
#include "connection/protocol/ruva/ruva_commands.h"

namespace orbel {

namespace {
// Each int keeps only its low byte, so an app code of 258 goes out as 0x02; every frame built here
// ends in the fixed 0x55 tail, not a CRC.
RuvaFrame frame(std::uint8_t cmd, std::uint8_t ver, std::initializer_list<int> payload) {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(payload.size()));
  for (int b : payload) bytes.append(static_cast<char>(b & 0xFF));
  return RuvaFrame{cmd, ver, bytes, RuvaFrameTail::fixed};
}
}  // namespace

RuvaFrame buildIdentify() {
  return frame(RuvaCmd::identify, 1, {0x01, 0x5A, 0xA5});
}
RuvaFrame buildReadBaseInfo() {
  return frame(RuvaCmd::info, 0, {0x01, 0x01, 0x00});
}
RuvaFrame buildReadExtendedInfo() {
  return frame(RuvaCmd::info, 0, {0x01, 0x02, 0x00});
}
RuvaFrame buildReadAppInfo() {
  return frame(RuvaCmd::info, 0, {0x01, 0x08, 0x00});
}
RuvaFrame buildReadSystemStatus() {
  return frame(RuvaCmd::info, 0, {0x01, 0x10, 0x00});
}
RuvaFrame buildReadFlowStatus() {
  return frame(RuvaCmd::info, 0, {0x02, 0x01, 0x04});
}
// Delegates through the enum's numeric code, so both overloads emit the same frame for the same
// application.
RuvaFrame buildSwitchApp(RuvaDeviceApp app) {
  return buildSwitchApp(ruvaAppCode(app));
}
RuvaFrame buildSwitchApp(int appCode) {
  return frame(RuvaCmd::control, 0, {0x01, appCode, 0x00});
}
RuvaFrame buildPowerControl() {
  return frame(RuvaCmd::control, 0, {0x02, 0x01, 0x00});
}

// Version parts over 255 are cut to their low byte, e.g. a minor of 300 is sent as 0x2C.
RuvaFrame buildSetBundleInfo(int channelCode, const RuvaVersion& version) {
  return frame(RuvaCmd::control, 0, {0x08, channelCode, version.major, version.minor, version.patch});
}

}  // namespace orbel
