/*
 * Tests the flow upload of a job into the simulated board's storage. Upload sends BEGIN with
 * start, length, tag and a sampled checksum, streams DATA frames in rounds of sixteen with a
 * STATUS query after each round, and closes with END. The tests check the records' states, error
 * codes and expect and commit offsets, the storage contents, playback of the stored job with
 * $REC/Run, and a soft reset during playback.
 */
#include "tools/engraver-sim/sim_host.h"

#include "sim/grbl_machine.h"

#include <gtest/gtest.h>

#include <random>

namespace orbel::sim::test {
namespace {

std::uint32_t hostChecksum(const QByteArray& job) {
  if (job.isEmpty()) return 0;
  std::uint32_t sum = 0;
  // Sums the byte at every 40960th offset plus the last byte: a 100000-byte job adds bytes 0,
  // 40960 and 81920 and then byte 99999. An empty job gives 0.
  for (qsizetype i = 0; i < job.size(); i += 40960) sum += static_cast<std::uint8_t>(job[i]);
  return sum + static_cast<std::uint8_t>(job.back());
}

QByteArray randomJob(int size, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray job(size, '\0');
  // Each byte is the low 8 bits of one mt19937 draw, so a seed always gives the same job.
  for (char& c : job) c = static_cast<char>(random());
  return job;
}

// An uploader of the kind the program has: 256-byte DATA frames, a status query after every 16,
// resending from the board's `expect` whenever it fell behind what was sent.
struct Upload {
  SimHost& host;
  QByteArray job;
  // start is the storage offset the job is written to.
  std::uint32_t start = 0;
  // tag names the session; END and the records are matched against it.
  std::uint32_t tag = 0x1234ABCD;
  int rewinds = 0;

  std::optional<FlowRecord> status() { return readFlowRecord(host.request(flowStatusRequest())); }

  std::optional<FlowRecord> begin(std::uint8_t flags = 0) {
    return readFlowRecord(host.request(flowBegin(flags, start, job.size(), tag, hostChecksum(job))));
  }

  // Sends [from, until) and returns the board's record once it has all of it.
  FlowRecord send(std::int64_t from, std::int64_t until) {
    // sent is the next offset to send, and acked the highest expect the board has reported; both
    // start at from.
    std::int64_t sent = from;
    std::int64_t acked = from;
    FlowRecord record{};
    // The round cap ends the loop even if the board never catches up; the last record is returned
    // either way.
    for (int round = 0; round < 10000 && acked < until; ++round) {
      for (int i = 0; i < 16 && sent < until; ++i) {
        const auto n = std::min<std::int64_t>(256, until - sent);
        host.frame(flowData(static_cast<std::uint32_t>(sent), job.mid(sent, n)));
        sent += n;
      }
      // 20 ms of simulated time lets the board take in the round before STATUS is asked.
      host.runMs(20);
      record = *status();
      // acked never moves backwards, even if a record reports a lower expect.
      acked = std::max<std::int64_t>(acked, record.expect);
      // When the board expects less than was sent, frames were lost or refused, so sending
      // restarts at expect and a rewind is counted.
      if (acked < sent) {
        sent = acked;
        ++rewinds;
      }
    }
    return record;
  }

  std::optional<FlowRecord> end() { return readFlowRecord(host.request(flowClose(0x13, tag))); }
};

TEST(FlowUpload, StoresTheJobByteForByte) {
  SimHost host;
  // Start 5 * 4096 = 20480 is 4096-aligned; the unaligned start in the refusal test gets error 8.
  Upload up{host, randomJob(100'000, 1), 5 * 4096};
  const auto begun = up.begin();
  ASSERT_TRUE(begun);
  // State 1 is an open session; END is expected to give 2, and once the parameters are stored
  // STATUS reports 0.
  EXPECT_EQ(begun->state, 1);
  EXPECT_EQ(begun->tag, up.tag);
  EXPECT_EQ(begun->length, 100'000u);
  EXPECT_EQ(begun->start, 5u * 4096);
  up.send(0, up.job.size());
  const auto ended = up.end();
  EXPECT_EQ(ended->state, 2);
  EXPECT_EQ(ended->checksum, hostChecksum(up.job));
  EXPECT_EQ(ended->commit, 100'000u);
  host.runMs(100);
  EXPECT_EQ(up.status()->state, 0);  // parameters stored
  EXPECT_EQ(host.sim.storage(up.start, up.job.size()), up.job);
  // No frame is lost without faults, so the uploader never rewinds.
  EXPECT_EQ(up.rewinds, 0);
  EXPECT_TRUE(host.sim.violations().empty()) << host.violationTexts().join('\n').toStdString();
}

TEST(FlowUpload, RecoversFromLostFramesByResendingFromExpect) {
  SimConfig config;
  // Every seventh DATA frame is dropped, which must show up in drop, in the injected-drop count
  // and as rewinds.
  config.faults.dropEveryNthData = 7;
  SimHost host(config);
  Upload up{host, randomJob(50'000, 2), 0};
  ASSERT_EQ(up.begin()->state, 1);
  const FlowRecord last = up.send(0, up.job.size());
  EXPECT_GT(last.drop, 0);
  EXPECT_GT(up.rewinds, 0);
  EXPECT_GT(host.sim.injectedDataDrops(), 0u);
  EXPECT_EQ(up.end()->state, 2);
  EXPECT_EQ(host.sim.storage(0, up.job.size()), up.job);
  EXPECT_TRUE(host.sim.violations().empty()) << host.violationTexts().join('\n').toStdString();
}

TEST(FlowUpload, ReportsOverflowWhenTheFlashCannotKeepUp) {
  SimConfig config;
  // A 2048-byte buffer holds eight 256-byte frames, and the slow flash rate keeps it from draining
  // while sixteen arrive at once.
  config.flashWriteRate = 50'000;
  config.flowBufferBytes = 2048;
  SimHost host(config);
  Upload up{host, randomJob(20'000, 3), 4096};
  ASSERT_EQ(up.begin()->state, 1);
  // Sixteen frames at once are twice what the board can buffer.
  for (int i = 0; i < 16; ++i) host.frame(flowData(i * 256, up.job.mid(i * 256, 256)));
  const auto record = up.status();
  EXPECT_EQ(record->state, 1);
  EXPECT_EQ(record->error, 2);  // overflow, recoverable
  // expect stops at 2048, the first byte that did not fit, while commit lags behind it.
  EXPECT_EQ(record->expect, 2048u);
  EXPECT_LT(record->commit, record->expect);
  // Sending resumes from expect rather than from 0.
  up.send(record->expect, up.job.size());
  EXPECT_EQ(up.end()->state, 2);
  EXPECT_EQ(host.sim.storage(up.start, up.job.size()), up.job);
}

TEST(FlowUpload, RefusesWhatTheBoardCannotTake) {
  struct Row {
    const char* name;
    std::function<void(SimConfig&)> configure;
    std::uint32_t start;
    int length;
    int error;
  };
  // Each row must fail BEGIN with state 3 and its error: 100 is unaligned, 4096 + 5000 = 9096
  // exceeds a valid size of 8192, storage size 0 leaves nowhere to write, and start app 1 means
  // Grbl is not running.
  const std::vector<Row> rows = {
      {"unaligned start", [](SimConfig&) {}, 100, 1000, 8},
      {"too large", [](SimConfig& c) { c.storageValidSize = 8192; }, 4096, 5000, 3},
      {"no storage", [](SimConfig& c) { c.storageSize = 0; }, 0, 1000, 4},
      {"grbl not running", [](SimConfig& c) { c.startApp = 1; }, 0, 1000, 7},
  };
  for (const Row& row : rows) {
    SimConfig config;
    row.configure(config);
    SimHost host(config);
    Upload up{host, randomJob(row.length, 4), row.start};
    const auto record = up.begin();
    ASSERT_TRUE(record) << row.name;
    EXPECT_EQ(record->state, 3) << row.name;
    EXPECT_EQ(record->error, row.error) << row.name;
  }
}

TEST(FlowUpload, KeepsOneSessionPerTag) {
  SimHost host;
  Upload up{host, randomJob(3000, 5), 0};
  ASSERT_EQ(up.begin()->state, 1);
  up.send(0, 1024);
  // The same BEGIN again (its answer lost) keeps the session and what it received.
  EXPECT_EQ(up.begin()->expect, 1024u);
  // END with a different tag is refused with error 9.
  EXPECT_EQ(readFlowRecord(host.request(flowClose(0x13, up.tag + 1)))->error, 9);
  // Close code 0x14 with the right tag answers state 0, where 0x13 in the other tests answers 2.
  EXPECT_EQ(readFlowRecord(host.request(flowClose(0x14, up.tag)))->state, 0);
  // A fresh session starts from nothing.
  up.tag += 2;
  EXPECT_EQ(up.begin()->expect, 0u);
}

// A square of four G1 burns at S800 from (10,10) back to (10,10), with G0 moves before and after.
QByteArray squareJob() {
  return "G21\nG90\nM4 S800\nG0 X10 Y10\nG1 X20 Y10 F1200\nG1 X20 Y20\nG1 X10 Y20\nG1 X10 Y10\nM5\nG0 X0 "
         "Y0\n";
}

TEST(FlowUpload, RunsTheStoredJobAndReportsItsProgress) {
  SimHost host;
  Upload up{host, squareJob(), 8192};
  ASSERT_EQ(up.begin()->state, 1);
  up.send(0, up.job.size());
  ASSERT_EQ(up.end()->state, 2);
  host.runMs(100);
  host.takeLines();
  host.line("");
  host.line("$REC/Run");
  host.runMs(100);
  // The empty line and $REC/Run each get ok.
  EXPECT_EQ(host.takeLines(), (QList<QByteArray>{"ok", "ok"}));
  auto record = up.status();
  EXPECT_EQ(record->work, 1);  // playing
  // workTotal is the stored job's length in bytes.
  EXPECT_EQ(record->workTotal, static_cast<std::uint32_t>(up.job.size()));
  EXPECT_EQ(record->grbl, 1);  // Run
  host.line("$$");
  host.runMs(1);
  EXPECT_EQ(host.takeLines(), (QList<QByteArray>{"error:8"}));  // busy with its own job
  // Runs simulated time until the job reports finished, for at most ten seconds.
  host.sim.advanceUntil([&] { return host.sim.flowStatus().work == flow::Work::finished; },
                        std::chrono::seconds(10));
  record = up.status();
  EXPECT_EQ(record->work, 3);
  EXPECT_EQ(record->workDone, record->workTotal);
  EXPECT_EQ(record->grbl, 0);
  const auto& burns = host.sim.burnMap();
  // Only the four G1 lines burn; the G0 moves are not in the map.
  ASSERT_EQ(burns.size(), 4u);
  EXPECT_EQ(burns[0].from, (SimPoint{10, 10, 0}));
  EXPECT_EQ(burns[3].to, (SimPoint{10, 10, 0}));
  EXPECT_DOUBLE_EQ(burns[0].power, 800);
  // The closing G0 X0 Y0 leaves the head at the origin.
  EXPECT_EQ(host.sim.position(), (SimPoint{0, 0, 0}));
  EXPECT_TRUE(host.sim.violations().empty()) << host.violationTexts().join('\n').toStdString();
}

TEST(FlowUpload, WorksWhileWriting) {
  SimHost host;
  QByteArray job = "G21\nG90\nM4 S500\nG1 F6000\n";
  for (int i = 0; i < 300; ++i)
    job += "G1 X" + QByteArray::number(i % 2 == 0 ? 5 : 0) + " Y" + QByteArray::number(i * 0.1) + "\n";
  job += "M5\n";
  Upload up{host, job, 0};
  // With flag 0x02 the job is started after only its first 1024 bytes have been sent.
  ASSERT_EQ(up.begin(0x02)->state, 1);
  up.send(0, 1024);
  host.line("$REC/Run");
  host.runMs(200);
  auto record = up.status();
  EXPECT_EQ(record->work, 1);
  EXPECT_GT(record->workDone, 0u);
  // Playback must not pass what the board has received.
  EXPECT_LE(record->workDone, record->expect);
  up.send(1024, job.size());
  EXPECT_EQ(up.end()->state, 2);
  host.sim.advanceUntil([&] { return host.sim.flowStatus().work == flow::Work::finished; },
                        std::chrono::seconds(60));
  EXPECT_EQ(up.status()->workDone, static_cast<std::uint32_t>(job.size()));
  // Each of the 300 G1 lines is one burn.
  EXPECT_EQ(host.sim.burnMap().size(), 300u);
  EXPECT_TRUE(host.sim.violations().empty()) << host.violationTexts().join('\n').toStdString();
}

TEST(FlowUpload, SoftResetStopsTheStoredJob) {
  SimHost host;
  Upload up{host, squareJob(), 0};
  up.begin();
  up.send(0, up.job.size());
  up.end();
  host.runMs(100);
  host.line("$REC/Run");
  host.runMs(600);
  // 0x18 is Grbl's soft-reset byte, sent during the square's moves.
  host.sim.write("\x18");
  host.runMs(10);
  // The reset is expected to set work back to 0.
  EXPECT_EQ(up.status()->work, 0);
  EXPECT_EQ(host.sim.state(), SimGrblState::alarm);  // stopped while moving
}

}  // namespace
}  // namespace orbel::sim::test
