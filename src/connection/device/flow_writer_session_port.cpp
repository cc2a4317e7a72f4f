/*
 * Adapts a DeviceSession to FlowWriterPort. Each flow request and sendFrame forwards straight to
 * the session, passing its task or exception on unchanged. pendingBytes and pacingHint are read
 * from the session's transport on every call, so they follow its current backlog.
 */
#include "connection/device/flow_writer_session_port.h"

#include "connection/device/device_session.h"

namespace orbel {

QCoro::Task<RuvaFlowStatus> FlowWriterSessionPort::readFlowStatus(
    std::optional<std::chrono::milliseconds> timeout) {
  // An absent timeout calls the session's overload without one, so the session's own default limit
  // applies rather than a value chosen here.
  if (timeout) return session_.readFlowStatus(*timeout);
  return session_.readFlowStatus();
}

QCoro::Task<RuvaFlowStatus> FlowWriterSessionPort::flowBegin(std::uint8_t flags, std::uint32_t checksum,
                                                             std::uint32_t tag, std::uint32_t start,
                                                             std::uint32_t length) {
  return session_.flowBegin(flags, checksum, tag, start, length);
}

QCoro::Task<RuvaFlowStatus> FlowWriterSessionPort::flowEnd(std::uint32_t tag) {
  return session_.flowEnd(tag);
}

QCoro::Task<RuvaFlowStatus> FlowWriterSessionPort::flowAbort(std::uint32_t tag) {
  return session_.flowAbort(tag);
}

void FlowWriterSessionPort::sendFrame(const RuvaFrame& frame) {
  session_.sendFrame(frame);
}

qint64 FlowWriterSessionPort::pendingBytes() const {
  return session_.transport().pendingBytes();
}

std::chrono::milliseconds FlowWriterSessionPort::pacingHint() const {
  return session_.transport().pacingHint();
}

}  // namespace orbel
