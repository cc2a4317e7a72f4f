/*
 * Declares the session-backed FlowWriterPort. DeviceSession is only forward-declared, so users of
 * the port need not include the session header.
 */
#pragma once

#include "connection/device/flow_writer_port.h"

namespace orbel {

class DeviceSession;

// The uploader's port onto a live device session. The session must outlive the port.
class FlowWriterSessionPort final : public FlowWriterPort {
 public:
  explicit FlowWriterSessionPort(DeviceSession& session) : session_(session) {}

  QCoro::Task<RuvaFlowStatus> readFlowStatus(std::optional<std::chrono::milliseconds> timeout) override;
  QCoro::Task<RuvaFlowStatus> flowBegin(std::uint8_t flags, std::uint32_t checksum, std::uint32_t tag,
                                        std::uint32_t start, std::uint32_t length) override;
  QCoro::Task<RuvaFlowStatus> flowEnd(std::uint32_t tag) override;
  QCoro::Task<RuvaFlowStatus> flowAbort(std::uint32_t tag) override;
  void sendFrame(const RuvaFrame& frame) override;
  qint64 pendingBytes() const override;
  std::chrono::milliseconds pacingHint() const override;

 private:
  // Held by reference, not owned: the port neither extends the session's lifetime nor can be
  // pointed at another session after construction.
  DeviceSession& session_;
};

}  // namespace orbel
