#pragma once

// A Bluetooth LE link in simulated time: a BleTransport whose central is a simulated peripheral
// in front of an in-process engraver, both on one SimBleClock.

#include <QTemporaryDir>
#include <exception>
#include <memory>

#include "ble/sim_ble_clock.h"
#include "ble/sim_ble_peripheral.h"
#include "connection/transport/ble_transport.h"
#include "core/logging/app_logger.h"
#include "support/test_support.h"

namespace orbel::test {

// Runs `task` on the simulated clock until it ends (or `limit` of simulated time has passed).
// Gives its failure, or null; a task that does not end fails the test.
std::exception_ptr runOnClock(sim::SimBleClock& clock, QCoro::Task<void> task,
                              std::chrono::milliseconds limit = std::chrono::seconds(60));

// Captures the log (info and above unless asked for debug) for the life of the object.
class BleLogCapture {
 public:
  explicit BleLogCapture(LogLevel level = LogLevel::info);
  ~BleLogCapture();
  QStringList messages() const;
  // The messages that begin with "[BLE]".
  QStringList bleMessages() const;

 private:
  QTemporaryDir dir_;
};

struct BleRig {
  explicit BleRig(sim::SimBlePeripheral::Options options = {}, sim::SimConfig config = {});
  ~BleRig();

  // Connects; gives the failure, or null.
  std::exception_ptr connect();
  void connectOrFail();
  // Lets simulated time pass until the queue is written (or the link has ended).
  bool drain(std::chrono::milliseconds limit = std::chrono::seconds(30));

  sim::EngraverSim engraver;
  std::shared_ptr<sim::SimBleClock> clock = std::make_shared<sim::SimBleClock>();
  sim::SimBlePeripheral::Options options;
  sim::SimBlePeripheral* peripheral = nullptr;  // owned by the transport while connected
  std::shared_ptr<BleTransport> transport;
  std::vector<TransportState> states;
};

}  // namespace orbel::test
