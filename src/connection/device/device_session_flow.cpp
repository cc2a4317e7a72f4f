// The session's offline-job flow requests: one frame each, answered by the board's status record.
#include "connection/device/device_session.h"
#include "connection/protocol/ruva/flow_frames.h"
#include "connection/protocol/ruva/flow_status_parse_error.h"
#include "connection/protocol/ruva/ruva_commands.h"
#include "core/logging/app_logger.h"

namespace orbel {

// Every flow reply arrives under the info command, so isStatusAnswer decides which info frame
// completes the request. A round trip of 100 ms or more is logged with the transport backlog
// measured at send time, for example 150 ms with 4096 bytes queued. A time-out from requestRuva
// propagates, and a reply that does not parse throws FlowStatusParseError carrying the payload
// size.
QCoro::Task<RuvaFlowStatus> DeviceSession::flowRequest(RuvaFrame frame, std::chrono::milliseconds timeout) {
  const qint64 backlog = transport_->pendingBytes();
  const auto sent = timer_->now();
  const RuvaFrame reply =
      co_await requestRuva(std::move(frame), RuvaCmd::info, &RuvaFlowStatus::isStatusAnswer, timeout);
  const auto took = timer_->now() - sent;
  if (took >= std::chrono::milliseconds(100)) {
    AppLogger::instance().info(QStringLiteral("[脱机写入] 状态查询耗时 ") + QString::number(took.count()) +
                               QStringLiteral("ms（发送时队列积压 ") + QString::number(backlog) +
                               QStringLiteral(" 字节）"));
  }
  const auto status = RuvaFlowStatus::tryParse(reply);
  if (!status) throw FlowStatusParseError(static_cast<int>(reply.payload.size()));
  co_return *status;
}

QCoro::Task<RuvaFlowStatus> DeviceSession::readFlowStatus(std::chrono::milliseconds timeout) {
  co_return co_await flowRequest(buildReadFlowStatus(), timeout);
}

QCoro::Task<RuvaFlowStatus> DeviceSession::flowBegin(std::uint8_t flags, std::uint32_t checksum,
                                                     std::uint32_t tag, std::uint32_t start,
                                                     std::uint32_t length) {
  // Each flow step has its own limit: begin 5 s, end 10 s, abort 3 s. A status read uses the
  // caller's limit.
  co_return co_await flowRequest(buildFlowBegin(flags, checksum, tag, start, length),
                                 std::chrono::seconds(5));
}

QCoro::Task<RuvaFlowStatus> DeviceSession::flowEnd(std::uint32_t tag) {
  co_return co_await flowRequest(buildFlowEnd(tag), std::chrono::seconds(10));
}

QCoro::Task<RuvaFlowStatus> DeviceSession::flowAbort(std::uint32_t tag) {
  co_return co_await flowRequest(buildFlowAbort(tag), std::chrono::seconds(3));
}

}  // namespace orbel
