/*
 * Tests the simulator's flash device through Ruva flash commands. The helpers switch to the system
 * application, erase, write an image with buildWriteFlashFrames and register it with SET APP, then
 * read the app table back. The tests cover a normal update of app 3 and then of the system image,
 * which restarts the board into Grbl, plus writes the board refuses, an erase past the end and a
 * configuration that stores a wrong check code.
 */
#include <gtest/gtest.h>

#include "sim/flash_device.h"
#include "tools/engraver-sim/sim_host.h"

#include "connection/protocol/ruva/flash_frames.h"
#include "connection/protocol/ruva/ruva_app_info.h"
#include "connection/protocol/ruva/ruva_commands.h"

namespace orbel::sim::test {
namespace {

constexpr std::uint32_t kBase = 0x08000000;

QByteArray image(int size, int seed) {
  QByteArray bytes(size, '\0');
  // Byte i is (31 * i + seed) mod 256, so seed 3 gives 3, 34, 65 and so on.
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed) & 0xFF);
  return bytes;
}

RuvaSetAppRequest setAppFor(int app, const QByteArray& bytes, std::uint32_t address, RuvaVersion version) {
  RuvaSetAppRequest r;
  r.appCode = app;
  r.version = version;
  r.flashAddr = address;
  r.length = static_cast<std::uint32_t>(bytes.size());
  r.checkCode = FlashDevice::checkCodeOf(bytes);
  r.hwLowest = {1, 0, 0};
  r.hwHighest = {3, 0, 0};
  return r;
}

int result(SimHost& host, const RuvaFrame& request, std::uint8_t op) {
  const auto reply = host.request(request);
  // 999 marks no reply and 998 a reply that is not a flash result for op, so neither can pass for
  // success 0.
  if (!reply) return 999;
  return parseFlashResult(*reply, op).value_or(998);
}

void enterSystem(SimHost& host) {
  host.frame(buildSwitchApp(RuvaDeviceApp::system));
  // The switch needs simulated time before the app is checked.
  host.runMs(150);
  ASSERT_EQ(host.sim.app(), app_code::system);
}

void writeImage(SimHost& host, const QByteArray& bytes, std::uint32_t address) {
  for (const RuvaFrame& frame : buildWriteFlashFrames(bytes, address)) host.frame(frame);
  host.runMs(5);
}

TEST(SimFlashDevice, FlashesAnImageAndRestartsAfterTheSystemOne) {
  SimHost host;
  enterSystem(host);
  const QByteArray grbl = image(1000, 3);
  EXPECT_EQ(result(host, buildEraseFlash(kBase + 0x10000, 1000), RuvaFlashOp::erase), 0);
  writeImage(host, grbl, kBase + 0x10000);
  // The 24 bytes after the 1000-byte image, up to 1024, still read back as 0xFF, the erased value.
  EXPECT_EQ(host.sim.flash().contents(kBase + 0x10000, 1024), grbl + QByteArray(24, char(0xFF)));
  EXPECT_EQ(result(host, buildSetApp(setAppFor(3, grbl, kBase + 0x10000, {3, 2, 0})), RuvaFlashOp::setApp),
            0);
  auto table = RuvaAppInfo::parse(*host.request(buildReadAppInfo()));
  EXPECT_EQ(table.entries.at(3), (RuvaAppEntry{3, {3, 2, 0}, FlashDevice::checkCodeOf(grbl)}));
  // Setting app 3 does not restart the board; only the system image does, below.
  EXPECT_EQ(host.sim.restarts(), 0);

  const QByteArray system = image(600, 9);
  EXPECT_EQ(result(host, buildEraseFlash(kBase, 600), RuvaFlashOp::erase), 0);
  writeImage(host, system, kBase);
  EXPECT_EQ(result(host, buildSetApp(setAppFor(1, system, kBase, {1, 3, 0})), RuvaFlashOp::setApp), 0);
  // The restart after the system SET APP takes simulated time.
  host.runMs(300);
  EXPECT_EQ(host.sim.restarts(), 1);
  EXPECT_EQ(host.sim.app(), app_code::grbl);  // back in its start application
  table = RuvaAppInfo::parse(*host.request(buildReadAppInfo()));
  EXPECT_EQ(table.entries.at(1).version, (RuvaVersion{1, 3, 0}));
  EXPECT_EQ(table.entries.at(3).info, FlashDevice::checkCodeOf(grbl));
  EXPECT_EQ(host.sim.flash().counts(), (FlashDevice::Counts{2, 7, 2, 1}));
  EXPECT_TRUE(host.violationTexts().isEmpty()) << host.violationTexts().join('\n').toStdString();
}

TEST(SimFlashDevice, RefusesWhatARealBoardWouldNot) {
  const QByteArray bytes = image(512, 5);
  struct Row {
    const char* name;
    std::function<void(SimHost&)> act;
    std::optional<int> setAppResult;  // SET APP of `bytes` at the base afterwards
    QString violation;
  };
  // Each row runs in a fresh host already switched to the system app.
  const std::vector<Row> rows = {
      {"write outside the system application",
       [&](SimHost& h) {
         h.frame(buildSwitchApp(RuvaDeviceApp::grbl));
         h.runMs(150);
         // Switching to grbl first makes the write land outside the system application.
         writeImage(h, bytes, kBase);
       },
       std::nullopt, "flash write outside the system application"},
      {"write over unerased flash",
       [&](SimHost& h) {
         writeImage(h, bytes, kBase);
         // The second write hits bytes the first left programmed, and nothing was erased before
         // either.
         writeImage(h, bytes, kBase);
       },
       std::nullopt, "unerased bytes at 0x8000000"},
      {"write beyond the flash", [&](SimHost& h) { writeImage(h, bytes, kBase + 1024 * 1024 - 256); },
       std::nullopt, "flash write outside the flash"},
      {"set app over an image that was never written", [](SimHost&) {}, FlashDevice::kCheckMismatch, ""},
      {"set app over a half-written image",
       [&](SimHost& h) { h.frame(buildWriteFlashFrames(bytes, kBase)[0]); }, FlashDevice::kCheckMismatch, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimHost host;
    enterSystem(host);
    row.act(host);
    if (row.setAppResult) {
      EXPECT_EQ(result(host, buildSetApp(setAppFor(3, bytes, kBase, {9, 9, 9})), RuvaFlashOp::setApp),
                *row.setAppResult);
      // A refused image leaves the table as it was.
      const auto table = RuvaAppInfo::parse(*host.request(buildReadAppInfo()));
      // 3.1.0 is the version app 3 starts with, so a refused SET APP must leave it there.
      EXPECT_EQ(table.entries.at(3).version, (RuvaVersion{3, 1, 0}));
    }
    const QStringList texts = host.violationTexts();
    if (row.violation.isEmpty()) {
      EXPECT_TRUE(texts.isEmpty()) << texts.join('\n').toStdString();
    } else {
      ASSERT_FALSE(texts.isEmpty());
      EXPECT_TRUE(texts.front().contains(row.violation)) << texts.front().toStdString();
    }
  }

  SimHost host;
  enterSystem(host);
  // 32 bytes from 16 bytes before the 1 MiB end crosses it, so the erase gets kOutOfRange.
  EXPECT_EQ(result(host, buildEraseFlash(kBase + 1024 * 1024 - 16, 32), RuvaFlashOp::erase),
            FlashDevice::kOutOfRange);
}

TEST(SimFlashDevice, CanReportAWrongCheckCode) {
  SimConfig config;
  // SET APP still succeeds and stores the version, but the table's info is expected to differ from
  // the image's check code.
  config.flashWrongCheckCode = true;
  SimHost host(config);
  enterSystem(host);
  const QByteArray bytes = image(300, 1);
  EXPECT_EQ(result(host, buildEraseFlash(kBase + 0x20000, 300), RuvaFlashOp::erase), 0);
  writeImage(host, bytes, kBase + 0x20000);
  EXPECT_EQ(result(host, buildSetApp(setAppFor(3, bytes, kBase + 0x20000, {3, 3, 0})), RuvaFlashOp::setApp),
            0);
  const auto table = RuvaAppInfo::parse(*host.request(buildReadAppInfo()));
  EXPECT_EQ(table.entries.at(3).version, (RuvaVersion{3, 3, 0}));
  EXPECT_NE(table.entries.at(3).info, FlashDevice::checkCodeOf(bytes));
}

}  // namespace
}  // namespace orbel::sim::test
