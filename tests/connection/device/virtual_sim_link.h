#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

#include "connection/device/device_timer.h"
#include "connection/transport/i_transport.h"
#include "connection/transport/transport_error.h"
#include "sim/engraver_sim.h"

namespace orbel::test {

// A manual clock for the device session: callbacks run only when the test advances it.
class ManualDeviceTimer : public DeviceTimer {
 public:
  ListenerHandle after(std::chrono::milliseconds delay, std::function<void()> callback) override;
  std::chrono::milliseconds now() const override { return now_; }

  // Time of the earliest callback due, if any.
  std::optional<std::chrono::milliseconds> nextDue() const;
  // Moves the clock to `time`, running every callback due by then in order.
  void advanceTo(std::chrono::milliseconds time);

 private:
  std::chrono::milliseconds now_{0};
  std::uint64_t nextId_ = 0;
  // (due, id) → callback; the id keeps equal times in scheduling order.
  std::shared_ptr<std::map<std::pair<std::chrono::milliseconds, std::uint64_t>, std::function<void()>>> due_ =
      std::make_shared<
          std::map<std::pair<std::chrono::milliseconds, std::uint64_t>, std::function<void()>>>();
};

// The in-process simulator as the session's transport: bytes sent reach it at once, its output
// is handed over by the driver below.
class SimTransport : public ITransport {
  Q_OBJECT
 public:
  explicit SimTransport(orbel::sim::EngraverSim& sim) : sim_(sim) {}
  TransportKind kind() const override { return TransportKind::usb; }
  TransportState state() const override { return state_; }
  void send(const QByteArray& bytes) override;
  QCoro::Task<void> disconnect() override;
  qint64 pendingBytes() const override { return 0; }
  std::chrono::milliseconds pacingHint() const override { return std::chrono::milliseconds(0); }

  // Hands what the simulator has sent so far to the listeners; true when there was something.
  bool deliver();
  // Everything handed over so far.
  const QByteArray& received() const { return received_; }
  // Nothing the simulator sends reaches the host any more (a board that stays silent).
  void mute() { muted_ = true; }

 private:
  orbel::sim::EngraverSim& sim_;
  QByteArray received_;
  bool muted_ = false;
  TransportState state_ = TransportState::connected;
};

// Runs a coroutine against the simulator in virtual time: whenever nothing is left to do at the
// current instant, the session's clock and the simulator move together to the next event.
class VirtualDriver {
 public:
  VirtualDriver(orbel::sim::EngraverSim& sim, SimTransport& transport, ManualDeviceTimer& timer)
      : sim_(sim), transport_(transport), timer_(timer) {}

  // Steps until `done` holds or `limit` of virtual time has passed; gives `done()`.
  bool runUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(120));

 private:
  orbel::sim::EngraverSim& sim_;
  SimTransport& transport_;
  ManualDeviceTimer& timer_;
};

// Captures the log in a temporary folder for the life of the object.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  // The message part of every line so far.
  QStringList messages() const;
  // The messages that begin with one of these area tags.
  QStringList messagesTagged(const QStringList& tags) const;

 private:
  QTemporaryDir dir_;
};

}  // namespace orbel::test
