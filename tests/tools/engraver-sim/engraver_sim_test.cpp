/*
 * Unit tests of EngraverSim through SimHost, which advance the simulator's time explicitly with
 * runMs, run and advance. They check that one byte stream carries both Grbl text and binary Ruva
 * frames, and that identify, status, base, extended and app info replies follow the configuration.
 * They also cover app switching, power control and plain Grbl builds changing what is answered.
 * Malformed frames and receive buffer overruns must be recorded as violations, and baud pacing,
 * reply delay, seeded garbling and hang-up faults must act as configured.
 */
#include "tools/engraver-sim/sim_host.h"

#include "connection/protocol/ruva/bundle_status.h"
#include "connection/protocol/ruva/ruva_app_info.h"
#include "connection/protocol/ruva/ruva_base_info.h"
#include "connection/protocol/ruva/ruva_commands.h"
#include "connection/protocol/ruva/ruva_extended_info.h"
#include "connection/protocol/ruva/ruva_system_status.h"
#include "sim/grbl_machine.h"

#include <gtest/gtest.h>

#include <random>

namespace orbel::sim::test {
namespace {

using Lines = QList<QByteArray>;
// The start-up line of the Grbl application, expected first after power-on and again after
// switching back to app 3.
const QByteArray kBanner = "Grbl 1.1h ['$' for help]";

TEST(EngraverSim, StartsInGrblAndSpeaksItOnTheSameStream) {
  SimHost host;
  EXPECT_EQ(host.takeLines(), (Lines{kBanner}));
  host.line("$I");
  host.sim.write("?");
  EXPECT_EQ(host.takeLines().size(), 0);  // nothing before collect
  host.collect();
  EXPECT_EQ(host.takeLines(),
            (Lines{"[VER:1.1h.20190825:]", "[OPT:VL,15,128]", "ok",
                   "<Idle|MPos:0.000,0.000,0.000|Bf:15,128|FS:0,0|WCO:0.000,0.000,0.000>"}));
  EXPECT_TRUE(host.sim.violations().empty());
}

TEST(EngraverSim, IdentifiesAndDescribesItselfInTheHostsLayouts) {
  SimConfig config;
  // modelCode comes back in byte 1 of the identify payload, as checked below.
  config.modelCode = 0x44;
  // rxBuffer shows up as the last number of the [OPT:...] line checked at the end of the test.
  config.rxBuffer = 256;
  SimHost host(config);
  const auto identity = host.request(buildIdentify());
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->cmd, 0x00);
  EXPECT_EQ(static_cast<std::uint8_t>(identity->payload[1]), 0x44);
  // The identify exchange must fit in 500 ms of simulated time.
  EXPECT_LE(host.sim.now(), std::chrono::milliseconds(500));

  const auto status = RuvaSystemStatus::parse(*host.request(buildReadSystemStatus()));
  EXPECT_EQ(status.app, 3);
  EXPECT_TRUE(status.poweredOn);

  const auto base = RuvaBaseInfo::parse(*host.request(buildReadBaseInfo()));
  EXPECT_EQ(base.serial, QStringLiteral("SIM00001"));

  const auto extendedFrame = host.request(buildReadExtendedInfo());
  // Version 2 of the extended info carries the 16 MiB flash size plus a valid size and a block
  // size; version 1 leaves the last two out, as the next test checks.
  EXPECT_EQ(extendedFrame->ver, 2);
  const auto extended = RuvaExtendedInfo::parse(*extendedFrame);
  EXPECT_EQ(extended.sFlashSize, 16u * 1024 * 1024);
  EXPECT_EQ(extended.sFlashValidSize, std::optional<std::uint32_t>(15u * 1024 * 1024));
  EXPECT_EQ(extended.blockSize, std::optional<std::uint32_t>(4096));

  const auto apps = RuvaAppInfo::parse(*host.request(buildReadAppInfo()));
  EXPECT_EQ(apps.current, 3);
  EXPECT_TRUE(apps.entries.contains(1));
  EXPECT_TRUE(apps.entries.contains(3));
  const auto bundle = BundleStatus::fromAppInfo(apps);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->channelCode, 200);
  EXPECT_EQ(bundle->version, (RuvaVersion{3, 1, 0}));

  // Rewrites the channel code and version that BundleStatus then reads back from the app table.
  host.frame(buildSetBundleInfo(105, RuvaVersion{3, 2, 1}));
  const auto updated = BundleStatus::fromAppInfo(RuvaAppInfo::parse(*host.request(buildReadAppInfo())));
  EXPECT_EQ(updated->channelCode, 105);
  EXPECT_EQ(updated->version, (RuvaVersion{3, 2, 1}));

  host.line("$I");
  host.runMs(1);
  EXPECT_TRUE(host.takeLines().contains("[OPT:VL,15,256]"));
  EXPECT_TRUE(host.sim.violations().empty()) << host.violationTexts().join('\n').toStdString();
}

TEST(EngraverSim, OlderExtendedInformationLeavesOutTheFlashLayout) {
  SimConfig config;
  config.extendedInfoVersion = 1;
  SimHost host(config);
  const auto frame = host.request(buildReadExtendedInfo());
  EXPECT_EQ(frame->ver, 1);
  const auto extended = RuvaExtendedInfo::parse(*frame);
  EXPECT_FALSE(extended.sFlashValidSize);
  EXPECT_FALSE(extended.blockSize);
}

TEST(EngraverSim, AnswersGrblOnlyWhileTheGrblApplicationRuns) {
  SimHost host;
  host.takeLines();
  // The switch to app 1 takes simulated time, hence the 200 ms runs before its effect is checked.
  host.frame(buildSwitchApp(1));
  host.runMs(200);
  EXPECT_EQ(host.sim.app(), 1);
  EXPECT_EQ(RuvaSystemStatus::parse(*host.request(buildReadSystemStatus())).app, 1);
  host.line("$I");
  host.runMs(50);
  EXPECT_TRUE(host.takeLines().isEmpty());
  host.frame(buildSwitchApp(2));  // not on this board: it stays where it is
  host.runMs(200);
  EXPECT_EQ(host.sim.app(), 1);
  host.frame(buildSwitchApp(3));
  host.runMs(200);
  host.line("$I");
  host.runMs(1);
  EXPECT_EQ(host.takeLines(), (Lines{kBanner, "[VER:1.1h.20190825:]", "[OPT:VL,15,128]", "ok"}));
}

TEST(EngraverSim, PowersOnWhenAsked) {
  SimConfig config;
  config.poweredOn = false;
  SimHost host(config);
  // Powered off, no banner is sent at start; it appears only after the power control frame.
  EXPECT_TRUE(host.takeLines().isEmpty());
  EXPECT_FALSE(RuvaSystemStatus::parse(*host.request(buildReadSystemStatus())).poweredOn);
  host.frame(buildPowerControl());
  host.runMs(300);
  EXPECT_TRUE(RuvaSystemStatus::parse(*host.request(buildReadSystemStatus())).poweredOn);
  EXPECT_EQ(host.takeLines(), (Lines{kBanner}));
}

TEST(EngraverSim, PlainGrblIgnoresMakerFrames) {
  SimConfig config;
  // Without a model code the simulator acts as plain Grbl, and the identify request gets no frame
  // back.
  config.modelCode.reset();
  SimHost host(config);
  host.takeLines();
  EXPECT_FALSE(host.request(buildIdentify()));
  host.sim.write("\x18");  // clears what the frame left in the receive buffer
  host.line("$I");
  host.runMs(1);
  EXPECT_TRUE(host.takeLines().contains("[OPT:VL,15,128]"));
}

// A stock build knows no M7 at all; one built with mist coolant lists it in $I and takes it.
TEST(EngraverSim, PlainGrblTakesM7OnlyWhenBuiltWithMist) {
  struct Row {
    bool mist;
    QByteArray options;
    QByteArray m7Answer;
  };
  // Each row pairs the mist setting with the expected option letters and M7 reply; M8 and M9 are
  // expected to get ok either way.
  const std::vector<Row> rows = {{false, "[OPT:VL,15,128]", "error:20"}, {true, "[OPT:VML,15,128]", "ok"}};
  for (const Row& row : rows) {
    SimConfig config;
    config.modelCode.reset();
    config.mistCoolant = row.mist;
    SimHost host(config);
    host.takeLines();
    host.line("$I");
    host.line("M7");
    host.line("M8");
    host.line("M9");
    host.runMs(1);
    EXPECT_EQ(host.takeLines(), (Lines{"[VER:1.1h.20190825:]", row.options, "ok", row.m7Answer, "ok", "ok"}));
  }
}

TEST(EngraverSim, MalformedFramesAreViolations) {
  struct Row {
    QByteArray bytes;
    QString expected;
  };
  const QByteArray data = flowData(0, "abc").encode();
  QByteArray badCrc = data;
  // Flipping the lowest bit of the last byte breaks the CRC tail of a data frame.
  badCrc.back() = static_cast<char>(badCrc.back() ^ 0x01);
  QByteArray badTail = buildReadSystemStatus().encode();
  // The final byte of a fixed-tail frame is changed to 0x56, which the violation text names
  // against 0x55.
  badTail.back() = 0x56;
  // Each row is one broken input and a phrase the first violation text must contain; each runs in
  // a fresh host so no earlier violation can match.
  const std::vector<Row> rows = {
      {badTail, "instead of 0x55"},
      {badCrc, "CRC tail"},
      {QByteArray("\xFF"
                  "x\n",
                  3),
       "not followed by a frame marker"},
      {QByteArray("\xFF\xAA\x03", 3), "fewer than the smallest frame"},
      {QByteArray("\xFF\xAA\x08\x10\x01", 5), "cut off after 5 of 8 bytes"},
      {RuvaFrame{0x50, 0, "\x01", RuvaFrameTail::fixed}.encode(), "unknown command"},
      {RuvaFrame{0x10, 0, QByteArray("\x01\x77\x00", 3), RuvaFrameTail::fixed}.encode(),
       "unknown information"},
      {RuvaFrame{0x30, 0, QByteArray("\x01\x00", 2), RuvaFrameTail::fixed}.encode(), "malformed flash frame"},
      {flowClose(0x13, 7).encode(), "END without a receiving session"},
  };
  for (const Row& row : rows) {
    SimHost host;
    host.sim.write(row.bytes);
    // Time runs 500 ms before the violations are read, which includes the case of the frame cut
    // off after 5 of 8 bytes.
    host.runMs(500);
    const QStringList texts = host.violationTexts();
    ASSERT_FALSE(texts.isEmpty()) << row.expected.toStdString();
    EXPECT_TRUE(texts.front().contains(row.expected)) << texts.front().toStdString();
  }
}

TEST(EngraverSim, ComplainsAboutHostsThatOverrunTheReceiveBuffer) {
  SimHost host;
  QByteArray lines;
  for (int i = 0; i < 20; ++i) lines += "G1 X" + QByteArray::number(i) + " F100\n";  // 220 bytes, no waiting
  host.sim.write(lines);
  // The overflow is checked right after write, without running any time, so the bytes have not
  // been drained.
  ASSERT_FALSE(host.sim.violations().empty());
  EXPECT_TRUE(host.sim.violations().front().text.contains("receive buffer overflow"));
}

TEST(EngraverSim, PacesTheLinkAtItsBaudRate) {
  SimConfig config;
  config.baud = 57600;
  SimHost host(config);
  host.runMs(10);
  host.takeLines();
  host.line("$I");  // 3 bytes in, 48 bytes out at ~174 us a byte
  // Covers the 3 bytes in and 40 bytes out at about 173.6 us per 10-bit byte; the two information
  // lines take 22 + 17 = 39 bytes with their CRLFs, so they fit, and the 4-byte "ok\r\n" does not.
  host.run(std::chrono::microseconds(3 * 173 + 40 * 173));
  EXPECT_EQ(host.lines.size(), 2);  // "ok" is still on the wire
  host.runMs(2);
  EXPECT_EQ(host.takeLines(), (Lines{"[VER:1.1h.20190825:]", "[OPT:VL,15,128]", "ok"}));
}

TEST(EngraverSim, DelaysGarblesAndHangsUpWhenTold) {
  SimConfig delayed;
  // The 300 ms delay holds back even the banner: nothing at 299 ms, the banner at 300.
  delayed.faults.replyDelay = std::chrono::milliseconds(300);
  SimHost slow(delayed);
  slow.runMs(299);
  EXPECT_TRUE(slow.lines.isEmpty());
  slow.runMs(1);
  EXPECT_EQ(slow.takeLines(), (Lines{kBanner}));

  // Each call builds a fresh simulator with the given seed and returns its raw output for $$, so
  // equal seeds must give equal bytes and different seeds different ones.
  const auto garbled = [](std::uint64_t seed) {
    SimConfig config;
    config.faults.garbleProbability = 0.2;
    config.faults.seed = seed;
    EngraverSim sim(config);
    sim.write("$$\n");
    return sim.takeOutput();
  };
  EXPECT_EQ(garbled(7), garbled(7));  // seeded: the same damage every run
  EXPECT_NE(garbled(7), garbled(8));

  SimConfig hanging;
  hanging.faults.hangUpAfterBytes = 10;
  SimHost host(hanging);
  host.takeLines();
  for (int i = 0; i < 4; ++i) host.line("$I");  // the tenth byte starts the fourth line
  host.runMs(10);
  EXPECT_TRUE(host.sim.hungUp());
  EXPECT_EQ(host.takeLines().count("ok"), 3);
  EXPECT_EQ(host.sim.receivedLines().size(), 3);
}

TEST(EngraverSim, SurvivesAnyBytesItIsSent) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int run = 0; run < 20; ++run) {
    SimConfig config;
    config.softLimits = run % 2 == 0;
    // Storage is set to 64 KiB, and soft limits alternate between runs.
    config.storageSize = config.storageValidSize = 1 << 16;
    EngraverSim sim(config);
    for (int chunk = 0; chunk < 200; ++chunk) {
      QByteArray bytes;
      // Chunks are 0 to 39 bytes long.
      const int n = byte(random) % 40;
      for (int i = 0; i < n; ++i) {
        // Mostly G-code-ish text, now and then a frame start or a realtime byte.
        const int r = byte(random);
        // About 6% of bytes are 0xFF and 3% 0xAA, about 69% come from the 22-character G-code
        // alphabet, and the rest are raw bytes 200 to 255.
        bytes.append(r < 16    ? char(0xFF)
                     : r < 24  ? char(0xAA)
                     : r < 200 ? "G0123XYZFSIJM$.-:\n ?!~"[r % 22]
                               : char(r));
      }
      sim.write(bytes);
      // Time advances 0 to 255 ms between chunks.
      sim.advance(std::chrono::milliseconds(byte(random)));
      sim.takeOutput();
    }
  }
  // Passing means no crash or hang across the 4000 chunks.
  SUCCEED();
}

}  // namespace
}  // namespace orbel::sim::test
