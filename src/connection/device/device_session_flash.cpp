// The session's flash requests, and the board identity a flash holds on to.
#include "connection/device/device_session.h"
#include "connection/protocol/ruva/flash_frames.h"
#include "connection/protocol/ruva/ruva_commands.h"

namespace orbel {

// An erase result comes back under the transfer command, not under the frame's own command. The
// match accepts only frames that isFlashResultFrame takes for an erase result, so another transfer
// reply cannot complete this request.
QCoro::Task<int> DeviceSession::eraseFlash(std::uint32_t flashAddr, std::uint32_t length) {
  const FrameMatch match = [](const RuvaFrame& f) { return isFlashResultFrame(f, RuvaFlashOp::erase); };
  const RuvaFrame reply = co_await requestRuva(buildEraseFlash(flashAddr, length), RuvaCmd::transfer, match,
                                               std::chrono::seconds(20));
  co_return *parseFlashResult(reply, RuvaFlashOp::erase);
}

QCoro::Task<int> DeviceSession::setApp(RuvaSetAppRequest request, std::chrono::milliseconds timeout) {
  const FrameMatch match = [](const RuvaFrame& f) { return isFlashResultFrame(f, RuvaFlashOp::setApp); };
  const RuvaFrame reply = co_await requestRuva(buildSetApp(request), RuvaCmd::transfer, match, timeout);
  co_return *parseFlashResult(reply, RuvaFlashOp::setApp);
}

// Stores the parsed record in baseInfo_ before returning a copy, because boardIdentity() depends
// on it.
QCoro::Task<RuvaBaseInfo> DeviceSession::readBaseInfo() {
  const RuvaFrame reply = co_await requestRuva(buildReadBaseInfo(), RuvaCmd::info);
  baseInfo_ = RuvaBaseInfo::parse(reply);
  co_return RuvaBaseInfo(*baseInfo_);
}

// Returns none until both the model and the base information are known. The serial is trimmed, so
// "SIM00001  " becomes "SIM00001" and compares equal when the board comes back.
std::optional<DeviceBoardIdentity> DeviceSession::boardIdentity() const {
  if (!model_ || !baseInfo_) return std::nullopt;
  return DeviceBoardIdentity{model_->code, baseInfo_->serial.trimmed()};
}

}  // namespace orbel
