#pragma once

// An uploader's view of an in-process engraver simulator: the flow requests and DATA frames go
// straight into the simulator, and the writer's clock is the simulator's clock, so a sleep lets
// simulated time pass. Uploads of megabytes, with injected losses and minute-long stalls, run at
// unit speed and repeat exactly.

#include <QList>
#include <stdexcept>

#include "connection/device/flow_writer_clock.h"
#include "connection/device/flow_writer_port.h"
#include "connection/protocol/protocol_demux.h"
#include "connection/protocol/ruva/flow_frames.h"
#include "connection/protocol/ruva/flow_status_parse_error.h"
#include "connection/protocol/ruva/ruva_commands.h"
#include "connection/transport/transport_error.h"
#include "sim/engraver_sim.h"

namespace orbel::test {

// The simulated session's time-out, standing in for the device session's.
struct SimRequestTimeout : std::runtime_error {
  SimRequestTimeout() : std::runtime_error("timeout") {}
};

class SimFlowRig final : public FlowWriterPort, public FlowWriterClock {
 public:
  explicit SimFlowRig(sim::SimConfig config = {}) : sim(std::move(config)) {
    QObject::connect(&demux_, &ProtocolDemux::events, &demux_, [this](const ProtocolEvent& event) {
      if (const auto* f = std::get_if<RuvaFrameEvent>(&event)) frames_.append(f->frame);
    });
    sim.setOutputSink([this](const QByteArray& bytes) { demux_.feed(bytes); });
  }

  // FlowWriterClock
  std::chrono::microseconds now() const override { return sim.now(); }
  QCoro::Task<void> sleep(std::chrono::microseconds duration) override {
    sleeps += duration;
    sim.advance(duration);
    if (onSleep) onSleep();
    co_return;
  }

  // FlowWriterPort
  QCoro::Task<RuvaFlowStatus> readFlowStatus(std::optional<std::chrono::milliseconds> timeout) override {
    return request(buildReadFlowStatus(), timeout.value_or(std::chrono::seconds(3)));
  }
  QCoro::Task<RuvaFlowStatus> flowBegin(std::uint8_t flags, std::uint32_t checksum, std::uint32_t tag,
                                        std::uint32_t start, std::uint32_t length) override {
    return request(buildFlowBegin(flags, checksum, tag, start, length), std::chrono::seconds(5));
  }
  QCoro::Task<RuvaFlowStatus> flowEnd(std::uint32_t tag) override {
    return request(buildFlowEnd(tag), std::chrono::seconds(10));
  }
  QCoro::Task<RuvaFlowStatus> flowAbort(std::uint32_t tag) override {
    return request(buildFlowAbort(tag), std::chrono::seconds(3));
  }
  void sendFrame(const RuvaFrame& frame) override {
    if (linkDown) throw TransportError(QStringLiteral("串口已断开"));
    if (frame.payload.startsWith(char(RuvaFlowTag::data))) ++dataFrames;
    sim.write(frame.encode());
  }
  qint64 pendingBytes() const override { return backlog; }
  std::chrono::milliseconds pacingHint() const override { return pacing; }

  sim::EngraverSim& engraver() { return sim; }

  sim::EngraverSim sim;
  bool linkDown = false;
  qint64 backlog = 0;
  std::chrono::milliseconds pacing{0};
  std::chrono::microseconds sleeps{0};
  int dataFrames = 0;
  int statusRequests = 0;
  bool silent = false;  // requests go unanswered
  // Called before each answer is taken, for tests that tamper with the device between queries.
  std::function<void()> beforeAnswer;
  // Called after each sleep of the writer, for tests that act while it waits.
  std::function<void()> onSleep;

 private:
  QCoro::Task<RuvaFlowStatus> request(RuvaFrame frame, std::chrono::milliseconds timeout) {
    if (linkDown) throw TransportError(QStringLiteral("串口已断开"));
    ++statusRequests;
    frames_.clear();
    if (silent) {
      sim.advance(timeout);
      throw SimRequestTimeout();
    }
    sim.write(frame.encode());
    const auto deadline = sim.now() + timeout;
    while (sim.now() < deadline) {
      if (beforeAnswer) beforeAnswer();
      for (const RuvaFrame& f : std::exchange(frames_, {})) {
        if (f.cmd != RuvaCmd::info || !RuvaFlowStatus::isStatusAnswer(f)) continue;
        if (auto status = RuvaFlowStatus::tryParse(f)) co_return *status;
        throw FlowStatusParseError(static_cast<int>(f.payload.size()));
      }
      sim.advance(std::chrono::milliseconds(1));
    }
    throw SimRequestTimeout();
  }

  ProtocolDemux demux_;
  QList<RuvaFrame> frames_;
};

}  // namespace orbel::test
