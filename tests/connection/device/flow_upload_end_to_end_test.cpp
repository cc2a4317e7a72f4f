// Offline-job uploads through the real serial transport and device session, against the
// simulator served on a pseudo-terminal that survives hang-ups (the board keeps its state while
// the host reconnects).
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTemporaryDir>
#include <random>

#include "connection/device/device_session.h"
#include "connection/device/flow_plan_session.h"
#include "connection/device/flow_writer.h"
#include "connection/device/flow_writer_session_port.h"
#include "connection/device/grbl_profile_cache.h"
#include "connection/transport/logging_transport.h"
#include "connection/transport/usb_serial_transport.h"
#include "core/logging/app_logger.h"
#include "sim_pty_host.h"
#include "support/test_support.h"

namespace orbel {
namespace {

using namespace std::chrono_literals;

// Builds a G-code job of exactly size bytes. Lines are added until the size is reached, the text
// is cut to size - 4, and the four bytes "\nM5\n" close it, which may end a cut line early.
QByteArray gcodeJob(qsizetype size) {
  QByteArray job = "G21\nG90\nM4 S0\n";
  for (int i = 0; job.size() < size; ++i) {
    job += QStringLiteral("G1 X%1 Y%2 S%3 F6000\n").arg(i % 300).arg((i * 7) % 300).arg(i % 1000).toLatin1();
  }
  job.truncate(size - 4);
  job += "\nM5\n";
  return job;
}

// Fills size bytes from a generator seeded with seed, keeping the low eight bits of each draw, so
// a seed always gives the same job.
QByteArray randomJob(qsizetype size, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray job(size, '\0');
  for (char& c : job) c = static_cast<char>(random());
  return job;
}

// The host side: a session over the real transport on the host's current terminal.
struct HostLink {
  // The cache's directory function reads dir only when called. dir is built before cache, since
  // members are built in declaration order.
  explicit HostLink(sim::SimPtyHost& board) : board(board), cache([this] { return dir.path(); }) {}

  // Each call gives a fresh session. An earlier session is disposed first, held by a local copy of
  // its pointer while the await runs. Then the board is reopened, the serial transport connected
  // and wrapped for logging, and the new session started before it is initialized.
  QCoro::Task<void> connect() {
    if (session) {
      auto old = session;
      co_await old->dispose();
    }
    const QString path = board.open();
    auto usb = std::make_shared<UsbSerialTransport>();
    co_await usb->connect(path);
    session = std::make_shared<DeviceSession>(std::make_shared<LoggingTransport>(usb), nullptr, &cache);
    session->start();
    co_await session->initialize();
  }

  sim::SimPtyHost& board;
  QTemporaryDir dir;
  GrblProfileCache cache;
  std::shared_ptr<DeviceSession> session;
};

// What an owner does: plan, upload, and on a lost link reconnect once and resume.
struct Outcome {
  // Set when planning is rejected or an error is caught. Empty when nothing went wrong.
  std::optional<QString> failure;
  int reconnects = 0;
  // The planned start address, used later to read the stored bytes back from the simulator.
  std::int64_t start = 0;
  FlowProgress progress;
};

QCoro::Task<Outcome> uploadWithOneReconnect(HostLink& link, QByteArray job, std::uint32_t tag,
                                            unsigned seed) {
  Outcome outcome;
  std::mt19937_64 random(seed);
  // The plan's random draws come from a generator seeded per run, so a seed repeats the same start
  // address.
  const FlowPlan plan = planFlowWrite(*link.session, job.size(), [&](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  });
  if (!std::holds_alternative<FlowPlanReady>(plan)) {
    outcome.failure = QStringLiteral("plan rejected");
    co_return outcome;
  }
  outcome.start = std::get<FlowPlanReady>(plan).startAddress;
  FlowWriter::Config config;
  config.job = job;
  config.tag = tag;
  config.startAddress = static_cast<std::uint32_t>(outcome.start);
  FlowWriter writer(config);
  bool lost = false;
  // begin, pump and finish run in this order on one port. A lost link is caught apart from other
  // flow errors, so it leads to a reconnect rather than a failure.
  try {
    FlowWriterSessionPort port(*link.session);
    co_await writer.begin(port);
    co_await writer.pump(port);
    co_await writer.finish(port);
  } catch (const FlowLinkLostException&) {
    lost = true;
  } catch (const FlowException& e) {
    outcome.failure = e.toString();
  }
  // Only one reconnect is tried: the writer resumes over a port on the new session, and any error
  // caught in that attempt becomes the failure text.
  if (lost) {
    ++outcome.reconnects;
    try {
      co_await link.connect();
      FlowWriterSessionPort port(*link.session);
      co_await writer.resumeWith(port);
    } catch (const FlowException& e) {
      outcome.failure = e.toString();
    } catch (const std::exception& e) {
      outcome.failure = QString::fromUtf8(e.what());
    }
  }
  // Progress is taken in every case, so the checks can see how far a failed upload got.
  outcome.progress = writer.progress();
  co_return outcome;
}

class FlowUploadEndToEndTest : public ::testing::Test {
 protected:
  // Each test logs into its own temporary directory. The logger is reset before and after each
  // test, so no logger state carries between tests.
  void SetUp() override {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
  }
  void TearDown() override { AppLogger::instance().resetForTesting(); }
  QTemporaryDir logDir;
};

TEST_F(FlowUploadEndToEndTest, TwoMegabyteJobIsStoredAndRunsToItsEnd) {
  sim::SimConfig config;
  config.timeScale = 0;
  sim::SimPtyHost board(config);
  HostLink link(board);
  test::runTask(link.connect(), 30s);
  const QByteArray job = gcodeJob(2 * 1024 * 1024);
  const Outcome outcome = test::runTask(uploadWithOneReconnect(link, job, 0x5EED0001, 1), 120s);
  ASSERT_FALSE(outcome.failure) << outcome.failure->toStdString();
  EXPECT_EQ(outcome.progress.phase, FlowPhase::done);
  // The bytes stored at the planned start must equal the job.
  EXPECT_EQ(board.withSim([&](sim::EngraverSim& sim) { return sim.storage(outcome.start, job.size()); }),
            job);

  // Starts the stored job through the session's command queue. The reply must come within 30
  // seconds and report ok.
  const auto run = test::runTask(link.session->queue().send(QStringLiteral("$REC/Run")).waitFor(30s), 40s);
  ASSERT_TRUE(run && run->ok);
  std::optional<RuvaFlowStatus> status;
  const auto poll = [&]() -> QCoro::Task<void> {
    // Polls up to 2000 times, 100 ms apart, until the board reports the job finished. The last
    // answer is kept for the checks below.
    for (int i = 0; i < 2000; ++i) {
      bool answered = false;
      try {
        status = co_await link.session->readFlowStatus();
        answered = true;
      } catch (const std::exception&) {
        // A busy board may miss a query; the next one asks again.
      }
      if (answered && status->workState == RuvaWorkState::finished) co_return;
      co_await QCoro::sleepFor(100ms);
    }
  };
  test::runTask(poll(), 200s);
  ASSERT_TRUE(status);
  // The board must have counted every byte of the job as work, and done all of it.
  EXPECT_EQ(status->workTotal, static_cast<std::uint32_t>(job.size()));
  EXPECT_EQ(status->workDone, status->workTotal);
  EXPECT_EQ(status->workState, RuvaWorkState::finished);
  EXPECT_TRUE(board.withSim([](sim::EngraverSim& sim) { return sim.violations().empty(); }));
}

// Fifty seeded runs, in groups of ten to keep each test short.
void runSeeds(unsigned first, unsigned last) {
  // Each seed fixes the job length (40,000 to 59,999 bytes), the hang-up point (after 5,000 to
  // 34,999 host bytes), the simulator's faults and the planned start, so a failing seed can be
  // rerun alone.
  for (unsigned seed = first; seed <= last; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    sim::SimConfig config;
    // Every fiftieth DATA frame is dropped and garbling happens with probability 2e-5, both driven
    // by the seed.
    config.faults.dropEveryNthData = 50;
    config.faults.garbleProbability = 2e-5;
    config.faults.seed = seed;
    sim::SimPtyHost board(config);
    HostLink link(board);
    ASSERT_NO_THROW(test::runTask(link.connect(), 30s));
    const QByteArray job = randomJob(40'000 + static_cast<qsizetype>(random() % 20'000), seed);
    // Cut the cable somewhere in the middle of the upload.
    board.hangUpAfterHostBytes(5'000 + static_cast<std::int64_t>(random() % 30'000));
    const Outcome outcome = test::runTask(uploadWithOneReconnect(link, job, 0xF10E0000 + seed, seed), 90s);
    const int hangUps = board.hangUps();
    const QByteArray stored =
        board.withSim([&](sim::EngraverSim& sim) { return sim.storage(outcome.start, job.size()); });
    // A run may end stored or failed, but must not claim done without the job's bytes. A failure
    // needs text and a phase other than done; a success needs the stored bytes to equal the job.
    if (outcome.failure) {
      EXPECT_FALSE(outcome.failure->isEmpty());
      EXPECT_NE(outcome.progress.phase, FlowPhase::done);
    } else {
      EXPECT_EQ(outcome.progress.phase, FlowPhase::done);
      EXPECT_EQ(stored, job);
    }
    // Exactly one hang-up happens in each run, and the owner reconnected once for it.
    EXPECT_EQ(outcome.reconnects, hangUps);
    EXPECT_EQ(hangUps, 1);
  }
}

TEST_F(FlowUploadEndToEndTest, SeededFaultyLinksEndStoredOrFailed1To10) {
  runSeeds(1, 10);
}
TEST_F(FlowUploadEndToEndTest, SeededFaultyLinksEndStoredOrFailed11To20) {
  runSeeds(11, 20);
}
TEST_F(FlowUploadEndToEndTest, SeededFaultyLinksEndStoredOrFailed21To30) {
  runSeeds(21, 30);
}
TEST_F(FlowUploadEndToEndTest, SeededFaultyLinksEndStoredOrFailed31To40) {
  runSeeds(31, 40);
}
TEST_F(FlowUploadEndToEndTest, SeededFaultyLinksEndStoredOrFailed41To50) {
  runSeeds(41, 50);
}

// Each row changes one simulator setting and checks the plan's rejection kind. 64 KiB of valid
// storage is too small for 100,000 bytes but still upgradable, a 2.9 bundle is too old, and an
// extended info version of 1 leaves the storage facts unreported.
TEST_F(FlowUploadEndToEndTest, BoardsThatCannotTakeTheJob) {
  struct Row {
    const char* name;
    std::function<void(sim::SimConfig&)> board;
    qsizetype length;
    std::optional<FlowRejectKind> rejected;
  };
  const std::vector<Row> rows = {
      {"no storage", [](sim::SimConfig& c) { c.storageSize = 0; }, 1000, FlowRejectKind::noFlash},
      {"too little storage", [](sim::SimConfig& c) { c.storageValidSize = 64 * 1024; }, 100'000,
       FlowRejectKind::tooLargeUpgradable},
      {"old firmware",
       [](sim::SimConfig& c) {
         c.bundleMajor = 2;
         c.bundleMinor = 9;
       },
       1000, FlowRejectKind::firmwareTooOld},
      {"storage facts not reported", [](sim::SimConfig& c) { c.extendedInfoVersion = 1; }, 1000,
       FlowRejectKind::firmwareNoInfo},
      {"fits", {}, 1000, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::SimConfig config;
    if (row.board) row.board(config);
    sim::SimPtyHost board(config);
    HostLink link(board);
    test::runTask(link.connect(), 30s);
    const FlowPlan plan = planFlowWrite(*link.session, row.length);
    if (row.rejected) {
      ASSERT_TRUE(std::holds_alternative<FlowPlanRejected>(plan));
      EXPECT_EQ(std::get<FlowPlanRejected>(plan).kind, *row.rejected);
    } else {
      ASSERT_TRUE(std::holds_alternative<FlowPlanReady>(plan));
      // A plan that fits must start on the 4096-byte block grid.
      EXPECT_EQ(std::get<FlowPlanReady>(plan).startAddress % 4096, 0);
    }
  }

  // A start off the block grid is refused by the board itself.
  sim::SimPtyHost board;
  HostLink link(board);
  test::runTask(link.connect(), 30s);
  FlowWriter::Config config;
  config.job = randomJob(5000, 1);
  config.tag = 7;
  // 4096 + 512 = 4608 is off the block grid, so the board answers BEGIN with an address error.
  config.startAddress = 4096 + 512;
  FlowWriter writer(config);
  FlowWriterSessionPort port(*link.session);
  try {
    test::runTask(writer.begin(port), 10s);
    // Reaching this line means BEGIN was accepted, which fails the test.
    ADD_FAILURE() << "BEGIN accepted";
  } catch (const FlowDeviceException& e) {
    EXPECT_EQ(e.error(), RuvaFlowError::addr);
  }
}

}  // namespace
}  // namespace orbel
