/*
 * Checks that parseSimOptions turns command-line switches into a SimConfig, or refuses them with a
 * nonempty error message. It also checks the derived values serialRate() and takesM7(), and the
 * help text. Each row starts from a fresh parse, so the defaults show up whenever a switch is
 * missing.
 */
#include "sim/sim_options.h"

#include <gtest/gtest.h>

namespace orbel::sim {
namespace {

TEST(SimOptions, ReadsEverySwitchIntoTheConfig) {
  QString error;
  const auto options = parseSimOptions(QStringList{"--pty",
                                                   "--model",
                                                   "0x44",
                                                   "--rx-buffer=256",
                                                   "--travel",
                                                   "300x200",
                                                   "--soft-limits",
                                                   "--storage",
                                                   "0",
                                                   "--bundle",
                                                   "105:3.2.1",
                                                   "--apps",
                                                   "system=1.0.0,grbl=3.0.0,ruva=1.1.0",
                                                   "--start-app",
                                                   "system",
                                                   "--powered-off",
                                                   "--baud",
                                                   "57600",
                                                   "--time-scale",
                                                   "0",
                                                   "--drop-data",
                                                   "5",
                                                   "--delay-ms",
                                                   "20",
                                                   "--garble",
                                                   "0.01",
                                                   "--hang-up-after",
                                                   "1000",
                                                   "--error-line",
                                                   "3:9",
                                                   "--seed",
                                                   "42",
                                                   "--rec-run-ignored",
                                                   "--rec-run-error",
                                                   "9"},
                                       error);
  ASSERT_TRUE(options) << error.toStdString();
  const SimConfig& c = options->config;
  EXPECT_EQ(c.modelCode, 0x44);
  EXPECT_EQ(c.rxBuffer, 256);
  EXPECT_EQ(c.travelX, 300);
  EXPECT_EQ(c.travelY, 200);
  EXPECT_TRUE(c.softLimits);
  EXPECT_EQ(c.storageSize, 0);
  EXPECT_EQ(c.bundleChannel, 105);
  EXPECT_EQ(c.bundlePatch, 1);
  ASSERT_EQ(c.apps.size(), 3u);
  EXPECT_EQ(c.apps[2], (SimAppEntry{2, 1, 1, 0}));
  // "--start-app" takes a name, and "system" is stored as the number 1 even though it is listed
  // first.
  EXPECT_EQ(c.startApp, 1);
  EXPECT_FALSE(c.poweredOn);
  EXPECT_EQ(c.baud, 57600);
  EXPECT_EQ(c.timeScale, 0);
  EXPECT_TRUE(c.recRunIgnored);
  EXPECT_EQ(c.recRunError, 9);
  EXPECT_EQ(c.faults.dropEveryNthData, 5);
  EXPECT_EQ(c.faults.replyDelay, std::chrono::milliseconds(20));
  EXPECT_DOUBLE_EQ(c.faults.garbleProbability, 0.01);
  EXPECT_EQ(c.faults.hangUpAfterBytes, 1000);
  EXPECT_EQ(c.faults.errorLine, 3);
  EXPECT_EQ(c.faults.errorCode, 9);
  EXPECT_EQ(c.faults.seed, 42u);
  // "--model plain" is a model with no maker protocol.
  EXPECT_FALSE(parseSimOptions({"--model", "plain"}, error)->config.makerProtocol());
}

// The rate the board's serial port runs at, and whether it takes M7.
TEST(SimOptions, PlainBoardsRunAtStockRatesWithoutMistUnlessBuiltWithIt) {
  struct Row {
    QStringList arguments;
    int rate;
    bool takesM7;
  };
  // The default board runs at 57600 and takes M7. A plain board runs at 115200 without M7 unless
  // --mist is given. --uart-baud sets the serial rate on its own and wins over --baud when both
  // are given.
  const std::vector<Row> rows = {
      {{}, 57600, true},
      {{"--model", "plain"}, 115200, false},
      {{"--model", "plain", "--mist"}, 115200, true},
      {{"--model", "plain", "--uart-baud", "57600"}, 57600, false},
      {{"--baud", "115200"}, 115200, true},
      {{"--baud", "115200", "--uart-baud", "230400"}, 230400, true},
  };
  for (const Row& row : rows) {
    QString error;
    const auto options = parseSimOptions(row.arguments, error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(options->config.serialRate(), row.rate) << row.arguments.join(' ').toStdString();
    EXPECT_EQ(options->config.takesM7(), row.takesM7) << row.arguments.join(' ').toStdString();
  }
}

TEST(SimOptions, RefusesWhatItCannotRead) {
  // The lists are refused, in order, for: an unknown switch, a missing value, an unreadable model,
  // a travel without its second size, a bundle version with two parts, an app without "=", a
  // garble probability above 1, an error line of 0, and a stray argument.
  for (const QStringList& args : std::vector<QStringList>{{"--nope"},
                                                          {"--model"},
                                                          {"--model", "x"},
                                                          {"--travel", "400"},
                                                          {"--bundle", "200:3.1"},
                                                          {"--apps", "grbl"},
                                                          {"--garble", "2"},
                                                          {"--error-line", "0:9"},
                                                          {"stray"}}) {
    QString error;
    EXPECT_FALSE(parseSimOptions(args, error)) << args.join(' ').toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
  QString error;
  // "--help" alone parses successfully and only sets the help flag.
  EXPECT_TRUE(parseSimOptions({"--help"}, error)->help);
  // Each switch that takes a value must be named in the help text.
  for (const char* documented : {"--model", "--rx-buffer", "--travel", "--storage", "--block-size",
                                 "--bundle", "--apps", "--baud", "--time-scale", "--drop-data", "--delay-ms",
                                 "--garble", "--hang-up-after", "--error-line", "--seed"}) {
    EXPECT_TRUE(simOptionsHelp().contains(QLatin1String(documented))) << documented;
  }
}

}  // namespace
}  // namespace orbel::sim

namespace orbel::sim {
namespace {

TEST(SimOptions, ReadsTheFlashSwitches) {
  struct Row {
    QStringList arguments;
    bool ok;
    SimRestartLink link;
  };
  // Without the switch, the link goes to a new terminal after a restart. "gone" and "same-pty" are
  // read in both the spaced and the "=" forms, and any other word is refused.
  const std::vector<Row> rows = {
      {{}, true, SimRestartLink::newTerminal},
      {{"--after-restart", "gone"}, true, SimRestartLink::gone},
      {{"--after-restart=same-pty"}, true, SimRestartLink::sameTerminal},
      {{"--after-restart", "later"}, false, {}},
      {{"--mcu-flash", "0x08000000"}, false, {}},
      {{"--mcu-flash", "0xFFFFFF00:512"}, false, {}},
  };
  for (const Row& row : rows) {
    QString error;
    const auto options = parseSimOptions(row.arguments, error);
    EXPECT_EQ(options.has_value(), row.ok) << row.arguments.join(' ').toStdString();
    if (options) EXPECT_EQ(options->config.restartLink, row.link);
  }
  QString error;
  // A base of 0x10000 with a size of 65536 is accepted, and the two flag switches need no value.
  const auto options = parseSimOptions(
      {"--mcu-flash", "0x10000:65536", "--flash-wrong-check", "--flash-restart-unanswered"}, error);
  ASSERT_TRUE(options) << error.toStdString();
  EXPECT_EQ(options->config.mcuFlashBase, 0x10000u);
  EXPECT_EQ(options->config.mcuFlashSize, 65536);
  EXPECT_TRUE(options->config.flashWrongCheckCode);
  EXPECT_TRUE(options->config.flashRestartUnanswered);
}

}  // namespace
}  // namespace orbel::sim
