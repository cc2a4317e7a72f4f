/*
 * Provides the test harness for the Bluetooth LE transport tests. runOnClock wraps a coroutine so
 * that its end and any exception are recorded, then advances the simulated clock until the
 * coroutine ends or the limit passes. BleLogCapture points the application logger at a temporary
 * directory and reads the log file back as messages. BleRig attaches the engraver simulation to a
 * shared clock and gives the transport a central factory that builds a new simulated peripheral on
 * each connect. It records every transport state change in order.
 */
#include "ble_test_rig.h"

#include <gtest/gtest.h>

namespace orbel::test {

namespace {

// The exception is caught and stored, and done is set on both paths. The shared pointers keep both
// flags valid even if the frame outlives runOnClock.
QCoro::Task<void> capture(QCoro::Task<void> task, std::shared_ptr<bool> done,
                          std::shared_ptr<std::exception_ptr> error) {
  try {
    co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
}

}  // namespace

std::exception_ptr runOnClock(sim::SimBleClock& clock, QCoro::Task<void> task,
                              std::chrono::milliseconds limit) {
  auto done = std::make_shared<bool>(false);
  auto error = std::make_shared<std::exception_ptr>();
  QCoro::Task<void> wrapped = capture(std::move(task), done, error);
  // runUntil returns false when the limit of simulated time passes before done is set.
  const bool ended = clock.runUntil([&] { return *done; }, limit);
  EXPECT_TRUE(ended) << "the task did not end in simulated time";
  if (!ended) {
    // Keep the frame from being destroyed while suspended.
    static std::vector<QCoro::Task<void>> parked;
    parked.push_back(std::move(wrapped));
  }
  // A task that did not end also returns null here, but the EXPECT above has already failed the
  // test.
  return *error;
}

BleLogCapture::BleLogCapture(LogLevel level) {
  // The logger is reset before it is pointed at this object's directory, and reset again on
  // destruction, so each capture sees only its own lines.
  AppLogger::instance().resetForTesting();
  AppLogger::instance().initAt(dir_.path());
  AppLogger::instance().setMinLevel(level);
}

BleLogCapture::~BleLogCapture() {
  AppLogger::instance().resetForTesting();
}

QStringList BleLogCapture::messages() const {
  QStringList result;
  const auto path = AppLogger::instance().logFilePath();
  if (!path) return result;
  // Each line of the log file goes through logMessage before it is collected. If the logger has no
  // file, the result is empty.
  for (const QString& line : readLines(*path)) result << logMessage(line);
  return result;
}

QStringList BleLogCapture::bleMessages() const {
  QStringList result;
  for (const QString& m : messages()) {
    if (m.startsWith(QLatin1String("[BLE]"))) result << m;
  }
  return result;
}

BleRig::BleRig(sim::SimBlePeripheral::Options o, sim::SimConfig config)
    : engraver(std::move(config)), options(o) {
  // The engraver is attached to the clock that also drives the transport's timer and each
  // peripheral, so all of them share one simulated time.
  clock->attach(engraver);
  BleTransport::Options t;
  t.timer = clock;
  // Each connect builds a new peripheral and points peripheral at it. The destroyed hook clears
  // the pointer only if it still refers to that peripheral, so a newer peripheral's pointer is
  // left intact.
  t.centralFactory = [this](const BlePeer&) -> std::unique_ptr<BleCentral> {
    auto p = std::make_unique<sim::SimBlePeripheral>(engraver, clock, options);
    peripheral = p.get();
    QObject::connect(p.get(), &QObject::destroyed, [this, raw = p.get()] {
      if (peripheral == raw) peripheral = nullptr;
    });
    return p;
  };
  transport = std::make_shared<BleTransport>(std::move(t));
  // States are appended in the order they are emitted, which the tests compare as whole sequences.
  QObject::connect(transport.get(), &ITransport::stateChanges, transport.get(),
                   [this](TransportState s) { states.push_back(s); });
}

BleRig::~BleRig() {
  // The link is disconnected within one simulated second so that no peripheral is left holding the
  // rig's clock.
  runOnClock(*clock, transport->disconnect(), std::chrono::seconds(1));
}

std::exception_ptr BleRig::connect() {
  // This peer's name and address appear in the first connection log line that the tests check.
  return runOnClock(
      *clock, transport->connect(BlePeer{QStringLiteral("RUVA-Tern"), QStringLiteral("AA:BB:CC:00:11:22")}));
}

void BleRig::connectOrFail() {
  const std::exception_ptr error = connect();
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      // FAIL ends this function, so the state check below runs only after a clean connect.
      FAIL() << "connect failed: " << e.what();
    }
  }
  ASSERT_EQ(transport->state(), TransportState::connected);
}

bool BleRig::drain(std::chrono::milliseconds limit) {
  // Draining stops as soon as nothing is queued or the link is no longer connected. The return
  // value is false if the limit passed first.
  return clock->runUntil(
      [this] { return transport->pendingBytes() == 0 || transport->state() != TransportState::connected; },
      limit);
}

}  // namespace orbel::test
