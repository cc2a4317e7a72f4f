#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>
#include <chrono>
#include <cstdint>
#include <optional>

#include "connection/protocol/ruva/flow_status.h"
#include "connection/protocol/ruva/ruva_frame.h"

namespace orbel {

// What the uploader needs of a device session: the four flow requests, raw frame sending and
// the transport's backlog and pacing. The session adapts to it; tests script it.
class FlowWriterPort {
 public:
  virtual ~FlowWriterPort() = default;

  // Each sends one frame and completes with the status record that answers it. They fail with
  // TransportError when sending fails, with the session's time-out error when no answer comes,
  // and with FlowStatusParseError when the answer is too short.
  virtual QCoro::Task<RuvaFlowStatus> readFlowStatus(std::optional<std::chrono::milliseconds> timeout) = 0;
  virtual QCoro::Task<RuvaFlowStatus> flowBegin(std::uint8_t flags, std::uint32_t checksum, std::uint32_t tag,
                                                std::uint32_t start, std::uint32_t length) = 0;
  virtual QCoro::Task<RuvaFlowStatus> flowEnd(std::uint32_t tag) = 0;
  virtual QCoro::Task<RuvaFlowStatus> flowAbort(std::uint32_t tag) = 0;

  // Sends a frame that gets no answer (DATA); throws TransportError.
  virtual void sendFrame(const RuvaFrame& frame) = 0;
  virtual qint64 pendingBytes() const = 0;
  virtual std::chrono::milliseconds pacingHint() const = 0;
};

}  // namespace orbel
