/*
 * Tests FlowWriter, which uploads a byte job to a simulated board in three calls: begin, pump and
 * finish. SimFlowRig serves as both the link and the writer's clock, so every wait passes in
 * virtual time. Each test builds an Upload that fills a FlowWriter::Config from a seeded random
 * job and records each progress report and each phase change. It then runs the three calls in
 * order and compares the simulator's storage at the start address with the job. The fixture sends
 * the app log to a per-test folder so exact log messages can be asserted, and failures are checked
 * by the exception type that failureOf catches.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <random>

#include "connection/device/flow_writer.h"
#include "core/logging/app_logger.h"
#include "flow_sim_port.h"
#include "support/test_support.h"

namespace orbel {
namespace {

using namespace std::chrono_literals;
using test::SimFlowRig;

// The same seed always yields the same bytes, so seed 3 in the logging test reproduces the same
// job, checksum and tag on every run.
QByteArray randomJob(qsizetype size, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray job(size, '\0');
  for (char& c : job) c = static_cast<char>(random());
  return job;
}

// One upload against an in-process simulator; the writer's clock is the simulator's.
struct Upload {
  // The progress callback captures `this`, so an Upload must stay where it was built; it is
  // neither copied nor moved in these tests. Members are built in declaration order: rig, then
  // job, then the writer, which is declared last.
  explicit Upload(sim::SimConfig config, qsizetype size, unsigned seed = 1,
                  const std::function<void(FlowWriter::Config&)>& tweak = {})
      : rig(std::move(config)), job(randomJob(size, seed)) {
    FlowWriter::Config c;
    c.job = job;
    // Seed 3 gives tag 0xC0FFEE03, which the logging test expects in lowercase hex; the default
    // seed 1 gives the tag that the resume test aborts.
    c.tag = 0xC0FFEE00 + seed;
    // 4096 * 3 = 12288 is the `start=` in the BEGIN log line, and stored() reads back from the
    // same fixed address.
    c.startAddress = 4096 * 3;
    c.onProgress = [this](const FlowProgress& p) {
      // A phase is appended only when it differs from the previous report's, so `phases` lists
      // transitions; a phase entered again later, such as sending after draining, appears again.
      if (reports.empty() || reports.back().phase != p.phase) phases.push_back(p.phase);
      reports.push_back(p);
    };
    // The no-op deleter makes this a non-owning handle. The Upload owns the rig, and the writer is
    // destroyed first because it is declared last.
    c.clock = std::shared_ptr<FlowWriterClock>(&rig, [](FlowWriterClock*) {});
    // Runs after the defaults, so a row can override the start address, rate limit, work options
    // or clock.
    if (tweak) tweak(c);
    writer = std::make_unique<FlowWriter>(std::move(c));
  }

  // Any exception from a step ends the task and propagates out of run(), leaving the writer in
  // place for resumeWith or abort.
  QCoro::Task<void> all() {
    co_await writer->begin(rig);
    co_await writer->pump(rig);
    co_await writer->finish(rig);
  }
  void run() { test::runTask(all()); }
  // Always reads at 12288 for job.size() bytes, whatever startAddress a tweak set.
  QByteArray stored() const { return rig.sim.storage(4096 * 3, job.size()); }

  SimFlowRig rig;
  QByteArray job;
  std::vector<FlowProgress> reports;
  std::vector<FlowPhase> phases;
  std::unique_ptr<FlowWriter> writer;
};

class FlowWriterTest : public ::testing::Test {
 protected:
  // Resets the logger singleton and reopens it in this fixture's temporary folder, so logMessages
  // sees only this test's lines.
  void SetUp() override {
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(dir.path());
  }
  // Reset before `dir` is removed, so the logger is no longer writing into the deleted folder.
  void TearDown() override { AppLogger::instance().resetForTesting(); }
  QStringList logMessages() const {
    QStringList out;
    for (const QString& line : test::readLines(*AppLogger::instance().logFilePath()))
      out << test::logMessage(line);
    return out;
  }
  QTemporaryDir dir;
};

// Returns the caught E. Any other std::exception is recorded as a failure and rethrown. If nothing
// is thrown, the failure is recorded and logic_error is thrown, so the caller's checks never run
// on a made-up value.
template <typename E>
E failureOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const E& e) {
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "other failure: " << e.what();
    throw;
  }
  ADD_FAILURE() << "no failure";
  throw std::logic_error("no failure");
}

TEST_F(FlowWriterTest, StoresTheJobExactlyAndRewindsOncePerLoss) {
  struct Row {
    const char* name;
    int dropEvery;
    std::int64_t flashRate;  // 0: the board stores at once
  };
  const std::vector<Row> rows = {
      {"clean link", 0, 0},
      {"every 50th DATA lost", 50, 0},
      // Not a divisor of any resend round (at most 16 frames), or the same frame would be lost forever.
      {"every 17th DATA lost", 17, 0},
      // A slow flash overflows the board's buffer: recovered from `expect` like a loss.
      {"flash slower than the link", 0, 40'000},
  };
  // Each row builds a fresh simulator and a 300,000-byte upload, so counters start from zero.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::SimConfig config;
    config.faults.dropEveryNthData = row.dropEvery;
    config.flashWriteRate = row.flashRate;
    Upload up(config, 300'000);
    up.run();
    EXPECT_EQ(up.stored(), up.job);
    EXPECT_TRUE(up.rig.sim.violations().empty());
    const FlowProgress last = up.writer->progress();
    EXPECT_EQ(last.phase, FlowPhase::done);
    EXPECT_EQ(last.acked, up.job.size());
    if (row.dropEvery > 0) {
      // Each frame lost on the way costs exactly one rewind and resend.
      EXPECT_EQ(last.retransmits, static_cast<std::int64_t>(up.rig.sim.injectedDataDrops()));
      // The board also counts the frames it had to refuse after each gap.
      EXPECT_GE(last.drops, static_cast<std::int64_t>(up.rig.sim.injectedDataDrops()));
    }
    // Buffer overflow from slow flash shows up only as rewinds, so at least one is required.
    if (row.flashRate > 0) EXPECT_GT(last.retransmits, 0);
    if (row.dropEvery == 0 && row.flashRate == 0) EXPECT_EQ(last.retransmits, 0);
    // Rewinds after the last frame go back from draining to sending.
    ASSERT_GE(up.phases.size(), 6u);
    EXPECT_EQ(std::vector<FlowPhase>(up.phases.begin(), up.phases.begin() + 2),
              (std::vector<FlowPhase>{FlowPhase::beginning, FlowPhase::sending}));
    EXPECT_EQ(std::vector<FlowPhase>(up.phases.end() - 4, up.phases.end()),
              (std::vector<FlowPhase>{FlowPhase::draining, FlowPhase::ending, FlowPhase::committing,
                                      FlowPhase::done}));
  }
}

// Dropping every 60th data frame of a 20,000-byte job is expected to cause exactly one gap. That
// gap must match the single gap log line and the count 1 in the summary.
TEST_F(FlowWriterTest, LogsTheSessionAndSummarisesTheTransfer) {
  sim::SimConfig config;
  config.faults.dropEveryNthData = 60;
  Upload up(config, 20'000, 3, [](FlowWriter::Config& c) {
    c.verifyOnWrite = true;
    c.rateLimit = 50 * 1024;
  });
  up.run();
  const QStringList log = logMessages();
  // 20,000 / 1024 = 19.53, which the summary prints as 19.5 KB; the BEGIN line also shows the
  // checksum in hex and both options turned on.
  EXPECT_TRUE(log.contains(
      QStringLiteral("[脱机写入] BEGIN start=12288 len=20000 tag=0xc0ffee03 csum=0x%1 二次校验=开 "
                     "限速=50KB/s")
          .arg(up.writer->checksum(), 0, 16)))
      << log.join('\n').toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("[脱机写入] 会话已建立，开始灌数据")));
  EXPECT_TRUE(log.contains(QStringLiteral("[脱机写入] 设备已收全 20000 字节")));
  EXPECT_TRUE(log.contains(QStringLiteral("[脱机写入] 参数已落 EEPROM，可以启动脱机工作")));
  EXPECT_TRUE(log.filter(QRegularExpression(QStringLiteral(
                             "^\\[脱机写入\\] 检测到缺口 drop=\\d+，从 \\d+ 续传（已发到 \\d+）$")))
                  .size() == 1);
  // 20,000 bytes at 50 KB/s take at least 0.39 s, and the rate limit holds over the whole run.
  const QString summary = up.writer->transferSummary();
  const auto match =
      QRegularExpression(
          QStringLiteral("^19\\.5 KB / (\\d+\\.\\d) 秒 / 平均 (\\d+\\.\\d) KB/s（纠正传输错误 1 "
                         "次，设备丢包 \\d+）$"))
          .match(summary);
  ASSERT_TRUE(match.hasMatch()) << summary.toStdString();
  // 20,000 / (50 × 1024) = 0.3906 s, so at 50 KB/s the run cannot take less than 0.39 s of rig
  // time, and the average cannot exceed 50.
  EXPECT_GE(match.captured(1).toDouble(), 0.39);
  EXPECT_LE(match.captured(2).toDouble(), 50.0);
}

// 10,240 bytes at 51,200 B/s are due at 200 ms: with 100 ms elapsed the delay is +100 ms, and with
// 300 ms elapsed it is −100 ms, returned as is.
TEST_F(FlowWriterTest, ThrottleDelay) {
  struct Row {
    std::int64_t bytes;
    std::chrono::microseconds elapsed;
    std::int64_t rate;
    std::chrono::microseconds delay;
  };
  const std::vector<Row> rows = {
      {10'240, 100ms, 50 * 1024, 100ms},
      {10'240, 300ms, 50 * 1024, -100ms},
      {0, 0ms, 50 * 1024, 0ms},
      {1, 0us, 3, 333'333us},  // integer microseconds
  };
  for (const Row& row : rows)
    EXPECT_EQ(FlowWriter::throttleDelay(row.bytes, row.elapsed, row.rate), row.delay);
}

// Start 100 is refused as `addr`, a 100,000-byte job over 64 KB of usable storage as `noSpace`,
// and zero storage as `noFlash`. Each refusal is logged last with the error's toString.
TEST_F(FlowWriterTest, DeviceRefusalsAndFatalErrorsEndTheUpload) {
  struct Row {
    const char* name;
    std::function<void(sim::SimConfig&)> board;
    std::uint32_t start;
    RuvaFlowError error;
  };
  const std::vector<Row> rows = {
      {"unaligned start", {}, 100, RuvaFlowError::addr},
      {"beyond the usable storage", [](sim::SimConfig& c) { c.storageValidSize = 64 * 1024; }, 0,
       RuvaFlowError::noSpace},
      {"no storage", [](sim::SimConfig& c) { c.storageSize = 0; }, 0, RuvaFlowError::noFlash},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::SimConfig config;
    if (row.board) row.board(config);
    Upload up(config, 100'000, 1, [&](FlowWriter::Config& c) { c.startAddress = row.start; });
    const auto e = failureOf<FlowDeviceException>([&] { up.run(); });
    EXPECT_EQ(e.error(), row.error);
    EXPECT_TRUE(logMessages().last().startsWith(
        QStringLiteral("[脱机写入] BEGIN 被拒: flow(state=error err=") + toString(row.error)));
  }
  // toString combines the exception name, the error name and its description.
  EXPECT_EQ(FlowDeviceException(RuvaFlowError::verify).toString(),
            QStringLiteral("FlowDeviceException(verify: 写时校验失败)"));
}

// Since every data frame is dropped, acked stays at 0 while resends continue. More than 20
// retransmits show that resending does not reset the 30 s stall timer, which fires between 30 s
// and 40 s of rig time.
TEST_F(FlowWriterTest, NoProgressForThirtySecondsIsAStallEvenWhileResending) {
  sim::SimConfig config;
  config.faults.dropEveryNthData = 1;  // nothing ever arrives
  Upload up(config, 5000);
  const auto e = failureOf<FlowTimeoutException>([&] { up.run(); });
  // Lost on the way, the frames never reach the board, so it counts no drops.
  EXPECT_EQ(e.toString(),
            QStringLiteral("FlowTimeoutException(设备接收进度停在 0/5000 超过 30 秒（丢包 0）)"));
  EXPECT_GT(up.writer->progress().retransmits, 20);
  EXPECT_GE(up.rig.now(), 30s);
  EXPECT_LT(up.rig.now(), 40s);
}

// A 4096-byte transport backlog that never drains stops the upload after 5 s, before any data
// frame is sent.
TEST_F(FlowWriterTest, BacklogThatNeverDrainsTimesOut) {
  Upload up({}, 5000);
  up.rig.backlog = 4096;
  const auto e = failureOf<FlowTimeoutException>([&] { up.run(); });
  EXPECT_EQ(e.message(), QStringLiteral("传输层积压超过 5 秒未排空"));
  EXPECT_EQ(up.rig.dataFrames, 0);
}

// With the job sized at 25 × 256 bytes, 30 ms pacing between frames must stretch the run to at
// least 25 × 30 ms = 750 ms of rig time.
TEST_F(FlowWriterTest, PacingHintSpacesTheFrames) {
  Upload up({}, 25 * 256);
  up.rig.pacing = 30ms;
  up.run();
  EXPECT_EQ(up.stored(), up.job);
  EXPECT_GE(up.rig.now(), 25 * 30ms);
}

// Once 20 data frames are out, the next sleep silences the board. Each of three status attempts is
// logged before the link is declared lost, and the last one is numbered 3/3.
TEST_F(FlowWriterTest, StatusThatNeverAnswersIsALostLinkAfterThreeAttempts) {
  Upload up({}, 50'000);
  up.rig.onSleep = [&] {
    if (up.rig.dataFrames >= 20) up.rig.silent = true;
  };
  const auto e = failureOf<FlowLinkLostException>([&] { up.run(); });
  EXPECT_FALSE(e.message().isEmpty());
  EXPECT_EQ(logMessages().filter(QStringLiteral("[脱机写入] 状态查询失败 ")).size(), 3);
  EXPECT_TRUE(logMessages().last().startsWith(QStringLiteral("[脱机写入] 状态查询失败 3/3: ")));
}

// `self` is set only after construction because startWork reads the writer, which does not exist
// until the Upload is built.
TEST_F(FlowWriterTest, WorkWhileWritingStartsOnceEnoughIsOnTheDevice) {
  struct Row {
    qsizetype size;
    std::int64_t earliest;
    std::int64_t latest;
  };
  // A small job starts once all of it is there; a large one once 8192 bytes are.
  const std::vector<Row> rows = {{5000, 5000, 5000}, {100'000, 8192, 8192 + 16 * 256}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    int starts = 0;
    std::int64_t ackedAtStart = -1;
    Upload* self = nullptr;
    Upload up({}, row.size, 1, [&](FlowWriter::Config& c) {
      c.workWhileWriting = true;
      c.startWork = [&]() -> QCoro::Task<void> {
        ++starts;
        ackedAtStart = self->writer->progress().acked;
        co_return;
      };
    });
    self = &up;
    up.run();
    EXPECT_EQ(starts, 1);
    EXPECT_GE(ackedAtStart, row.earliest);
    EXPECT_LE(ackedAtStart, row.latest);
    EXPECT_TRUE(up.writer->progress().workStarted);
    EXPECT_EQ(up.phases.back(), FlowPhase::done);
    // With work started during the write, finish reaches done without a committing phase.
    EXPECT_EQ(std::count(up.phases.begin(), up.phases.end(), FlowPhase::committing), 0);
    EXPECT_TRUE(logMessages().contains(QStringLiteral("[脱机写入] 数据已全部送达，设备继续执行剩余部分")));
  }
}

// The link drops while answering once 300 data frames are out. resumeWith on the same writer then
// reads the board's expected offset and sends the rest, logging exactly one resume line.
TEST_F(FlowWriterTest, ResumesAfterALostLinkFromTheDevicesExpect) {
  Upload up({}, 200'000);
  up.rig.beforeAnswer = [&] {
    if (up.rig.dataFrames >= 300) up.rig.linkDown = true;
  };
  EXPECT_THROW(up.run(), FlowLinkLostException);
  up.rig.beforeAnswer = {};
  up.rig.linkDown = false;
  test::runTask(up.writer->resumeWith(up.rig));
  EXPECT_EQ(up.stored(), up.job);
  EXPECT_EQ(up.writer->progress().phase, FlowPhase::done);
  EXPECT_TRUE(up.rig.sim.violations().empty());
  EXPECT_EQ(
      logMessages()
          .filter(QRegularExpression(QStringLiteral("^\\[脱机写入\\] 从 offset=\\d+ 续传（共 200000）$")))
          .size(),
      1);
}

// The link is cut once, during the commit wait. Resuming then sends no further data frames and
// only waits for the commit.
TEST_F(FlowWriterTest, ResumeAfterEndWaitsForTheCommitOnly) {
  Upload up({}, 30'000);
  bool cut = false;
  up.rig.beforeAnswer = [&] {
    if (!cut && up.writer->progress().phase == FlowPhase::committing) {
      cut = true;
      up.rig.linkDown = true;
    }
  };
  EXPECT_THROW(up.run(), FlowLinkLostException);
  up.rig.linkDown = false;
  const int framesBefore = up.rig.dataFrames;
  test::runTask(up.writer->resumeWith(up.rig));
  EXPECT_EQ(up.rig.dataFrames, framesBefore);
  EXPECT_EQ(up.writer->progress().phase, FlowPhase::done);
  EXPECT_TRUE(logMessages().contains(QStringLiteral("[脱机写入] 数据已落盘，继续等 grbl 落 EEPROM")));
}

TEST_F(FlowWriterTest, ResumeRefusesASessionTheDeviceNoLongerHolds) {
  struct Row {
    const char* name;
    std::function<void(SimFlowRig&)> meanwhile;
    QString message;
  };
  const std::vector<Row> rows = {
      {"another session took over",
       [](SimFlowRig& rig) {
         // Aborts the original session by its seed-1 tag, then starts a different session with tag
         // 0x1234, so the board holds a tag that no longer matches.
         rig.sim.write(buildFlowAbort(0xC0FFEE01).encode());
         rig.sim.advance(10ms);  // its answer arrives before the next request
         FlowWriter::Config other;
         other.job = QByteArray(10, 'x');
         other.tag = 0x1234;
         // Same non-owning clock handle as in Upload, so the intruder shares the rig's virtual
         // time.
         other.clock = std::shared_ptr<FlowWriterClock>(&rig, [](FlowWriterClock*) {});
         FlowWriter intruder(other);
         test::runTask(intruder.begin(rig));
       },
       QStringLiteral("设备上的会话标识与本地不符（设备可能重启过）")},
      {"same session aborted", [](SimFlowRig& rig) { rig.sim.write(buildFlowAbort(0xC0FFEE01).encode()); },
       QStringLiteral("设备会话已不在接收状态（idle）")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Upload up({}, 100'000);
    // The link drops after 100 data frames, so a session is left half-written on the board before
    // `meanwhile` runs.
    up.rig.beforeAnswer = [&] {
      if (up.rig.dataFrames >= 100) up.rig.linkDown = true;
    };
    EXPECT_THROW(up.run(), FlowLinkLostException);
    up.rig.beforeAnswer = {};
    up.rig.linkDown = false;
    row.meanwhile(up.rig);
    const auto e =
        failureOf<FlowNotResumableException>([&] { test::runTask(up.writer->resumeWith(up.rig)); });
    EXPECT_EQ(e.message(), row.message);
  }
}

// Suspends after 64 frames and resumes on the first sleep at least 90 s later. That exceeds the 30
// s stall limit, yet the upload completes, so suspended time is not counted as a stall.
TEST_F(FlowWriterTest, SuspensionCostsNoStallTimeAndCancelEndsIt) {
  Upload up({}, 60'000);
  bool suspendedOnce = false;
  std::chrono::microseconds resumeAt{0};
  up.rig.beforeAnswer = [&] {
    if (!suspendedOnce && up.rig.dataFrames >= 64) {
      suspendedOnce = true;
      up.writer->suspend();
      resumeAt = up.rig.now() + 90s;
    }
  };
  up.rig.onSleep = [&] {
    if (suspendedOnce && up.rig.now() >= resumeAt && up.writer->progress().phase == FlowPhase::suspended) {
      up.writer->resume();
    }
  };
  up.run();
  EXPECT_EQ(up.stored(), up.job);
  EXPECT_NE(std::find(up.phases.begin(), up.phases.end(), FlowPhase::suspended), up.phases.end());
  const auto suspendedReport = std::find_if(up.reports.begin(), up.reports.end(), [](const FlowProgress& p) {
    return p.phase == FlowPhase::suspended;
  });
  // The report sent on entering suspension shows speed 0.
  EXPECT_EQ(suspendedReport->speed, 0);
  EXPECT_TRUE(logMessages().filter(QStringLiteral("[脱机写入] 已挂起（应用进入后台），offset=")).size() == 1);

  Upload cancelled({}, 60'000);
  // Suspend followed by cancel makes the running upload throw FlowCancelledException. abort then
  // returns the board to idle and logs it.
  cancelled.rig.beforeAnswer = [&] {
    if (cancelled.rig.dataFrames >= 32) {
      cancelled.writer->suspend();
      cancelled.writer->cancel();
    }
  };
  EXPECT_THROW(cancelled.run(), FlowCancelledException);
  test::runTask(cancelled.writer->abort(cancelled.rig));
  EXPECT_EQ(cancelled.rig.sim.flowStatus().state, RuvaFlowState::idle);
  EXPECT_TRUE(logMessages().contains(QStringLiteral("[脱机写入] 已中止会话: idle")));
  // With the link down, abort logs its failure instead of throwing.
  cancelled.rig.linkDown = true;
  test::runTask(cancelled.writer->abort(cancelled.rig));  // never fails
  EXPECT_TRUE(logMessages().last().startsWith(QStringLiteral("[脱机写入] 中止会话失败（链路可能已断）: ")));
}

// Before begin there is no start time, so the summary is a fixed placeholder text.
TEST_F(FlowWriterTest, SummaryWithoutStart) {
  Upload up({}, 10);
  EXPECT_EQ(up.writer->transferSummary(), QStringLiteral("（没有开始时间）"));
  EXPECT_EQ(FlowTimeoutException(QStringLiteral("x")).toString(), QStringLiteral("FlowTimeoutException(x)"));
  EXPECT_EQ(FlowCancelledException().toString(), QStringLiteral("FlowCancelledException"));
}

}  // namespace
}  // namespace orbel
