// The device session and an offline upload over the Bluetooth LE transport, against the
// simulated slow and fast modules, all in simulated time.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>

#include "ble_test_rig.h"
#include "connection/device/device_session.h"
#include "connection/device/flow_plan_session.h"
#include "connection/device/flow_writer.h"
#include "connection/device/flow_writer_session_port.h"
#include "connection/device/grbl_profile_cache.h"
#include "connection/transport/logging_transport.h"

namespace orbel::test {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using Module = sim::SimBlePeripheral::Module;
using Options = sim::SimBlePeripheral::Options;

// The uploader's clock on the link's simulated time.
class SimBleFlowClock : public FlowWriterClock {
 public:
  // Adapts the link's simulated clock to the uploader, so pacing sleeps use the same time as the
  // radio.
  explicit SimBleFlowClock(sim::SimBleClock& clock) : clock_(clock) {}
  microseconds now() const override { return clock_.now(); }
  QCoro::Task<void> sleep(microseconds duration) override {
    DeviceCompletion<bool> done;
    // The simulated clock schedules in milliseconds, so the duration is rounded up. A 1500 µs
    // sleep becomes 2 ms and never wakes early. The handle stays alive until the wait ends.
    ListenerHandle handle = clock_.after(ceil<milliseconds>(duration), [done] { done.complete(true); });
    co_await done;
  }

 private:
  sim::SimBleClock& clock_;
};

// A fixed seed makes the job repeatable. Each byte is the low 8 bits of one generator output.
QByteArray randomJob(qsizetype size, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray job(size, '\0');
  for (char& c : job) c = static_cast<char>(random());
  return job;
}

struct SessionRig {
  // cacheDir is declared before cache and so is built first. The lambda reads its path when the
  // cache asks for it.
  explicit SessionRig(Options options) : ble(options), cache([this] { return cacheDir.path(); }) {}

  // The transport is wrapped in a LoggingTransport before the session starts. Identify must finish
  // before initialize, and both must finish within 60 s of simulated time.
  void open() {
    ble.connectOrFail();
    session =
        std::make_shared<DeviceSession>(std::make_shared<LoggingTransport>(ble.transport), ble.clock, &cache);
    session->start();
    ASSERT_FALSE(runOnClock(*ble.clock, identifyAndInit(), 60s));
  }
  QCoro::Task<void> identifyAndInit() {
    co_await session->identify();
    co_await session->initialize();
  }

  // Uploads `job` and gives the writer's last progress; records the time the data took.
  FlowProgress upload(const QByteArray& job) {
    // The chooser returns the lower end of the range it is offered, so the upload starts at the
    // lowest allowed address. rig.start records it, and the tests use it to read the data back.
    const FlowPlan plan =
        planFlowWrite(*session, job.size(), [](std::int64_t low, std::int64_t) { return low; });
    EXPECT_TRUE(std::holds_alternative<FlowPlanReady>(plan));
    // If the plan is not ready, the failure has already been recorded, and an empty progress is
    // returned.
    if (!std::holds_alternative<FlowPlanReady>(plan)) return {};
    start = std::get<FlowPlanReady>(plan).startAddress;
    FlowWriter::Config config;
    config.job = job;
    config.tag = 0xB1E00001;
    config.startAddress = static_cast<std::uint32_t>(start);
    config.clock = std::make_shared<SimBleFlowClock>(*ble.clock);
    writer = std::make_unique<FlowWriter>(config);
    port = std::make_unique<FlowWriterSessionPort>(*session);
    const auto began = ble.clock->now();
    // took covers begin, pump and finish together, measured in simulated time.
    const std::exception_ptr failure = runOnClock(*ble.clock, all(), 600s);
    took = ble.clock->now() - began;
    // A thrown failure becomes a test failure with its text, and the writer's progress is still
    // returned.
    if (failure) {
      try {
        std::rethrow_exception(failure);
      } catch (const FlowException& e) {
        ADD_FAILURE() << e.toString().toStdString();
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    }
    return writer->progress();
  }
  QCoro::Task<void> all() {
    co_await writer->begin(*port);
    co_await writer->pump(*port);
    co_await writer->finish(*port);
  }

  // The destructor body runs before members are destroyed, so the session is disposed while the
  // rig's clock and transport still exist.
  ~SessionRig() {
    if (session) runOnClock(*ble.clock, session->dispose(), 5s);
  }

  BleRig ble;
  QTemporaryDir cacheDir;
  GrblProfileCache cache;
  std::shared_ptr<DeviceSession> session;
  std::unique_ptr<FlowWriter> writer;
  std::unique_ptr<FlowWriterSessionPort> port;
  std::int64_t start = 0;
  milliseconds took{0};
};

TEST(BleSession, IdentifiesAndInitialisesOverBothModuleKinds) {
  for (const Module module : {Module::fast, Module::slow}) {
    SCOPED_TRACE(module == Module::fast ? "fast" : "slow");
    BleLogCapture log;
    Options options;
    options.module = module;
    SessionRig rig(options);
    rig.open();
    ASSERT_TRUE(rig.session->model());
    EXPECT_EQ(rig.session->model()->name, "Ruva Tern");
    // Both kinds of module must identify and initialise with no peripheral overruns and no
    // protocol violations seen by the engraver.
    EXPECT_EQ(rig.ble.peripheral->overruns(), 0);
    EXPECT_TRUE(rig.ble.engraver.violations().empty());
    // The session asked for settings: their reply is long enough to be seen in full packets.
    EXPECT_EQ(rig.ble.transport->state(), TransportState::connected);
  }
}

TEST(BleSession, OfflineUploadOverTheFastModuleWithCongestionAndPacing) {
  BleLogCapture log;
  Options options;
  options.radioCapacity = 8'000;  // well below what the uploader offers at the first pacing step
  SessionRig rig(options);
  rig.open();
  // 48 KiB over a radio limited to 8000 B/s forces congestion, so the test can check that the
  // transport backs off and still delivers every byte in order.
  const QByteArray job = randomJob(48 * 1024, 7);
  const FlowProgress last = rig.upload(job);
  EXPECT_EQ(last.phase, FlowPhase::done);
  EXPECT_EQ(rig.ble.engraver.storage(rig.start, job.size()), job);
  EXPECT_TRUE(rig.ble.engraver.violations().empty());
  // The radio refused writes, the transport waited them out and widened its pacing.
  EXPECT_GT(rig.ble.peripheral->bufferFullReports(), 0);
  EXPECT_GT(rig.ble.transport->pacingLevel(), 0);
  EXPECT_TRUE(log.bleMessages().filter("链路报过拥塞").size() > 0);
  EXPECT_EQ(rig.ble.transport->state(), TransportState::connected);
  // Frames and their headers over 8 KB/s: not much slower than the radio allows.
  const double rate = job.size() / duration<double>(rig.took).count();
  EXPECT_GT(rate, 0.6 * options.radioCapacity) << rate;
}

// The slow module's ceiling is about 50 bytes per 20 ms, or 2500 B/s. The measured rate must land
// between 1500 and 2500 B/s with no retransmits and no pacing hint.
TEST(BleSession, OfflineUploadOverTheSlowModuleAtItsCeiling) {
  BleLogCapture log;
  Options options;
  options.module = Module::slow;
  options.writeLatency = 2ms;
  SessionRig rig(options);
  rig.open();
  const QByteArray job = randomJob(12 * 1024, 11);
  const FlowProgress last = rig.upload(job);
  EXPECT_EQ(last.phase, FlowPhase::done);
  EXPECT_EQ(rig.ble.engraver.storage(rig.start, job.size()), job);
  EXPECT_EQ(rig.ble.peripheral->overruns(), 0);
  EXPECT_EQ(last.retransmits, 0);
  EXPECT_EQ(rig.ble.transport->pacingHint(), 0ms);
  const double rate = job.size() / duration<double>(rig.took).count();
  EXPECT_LT(rate, 2500.0);
  EXPECT_GT(rate, 1500.0) << rate;
}

}  // namespace
}  // namespace orbel::test
