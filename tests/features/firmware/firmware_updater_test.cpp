/*
 * Checks the updater's image check and its error types without a device. Each row copies the
 * fixture's three-image bundle, puts it in the updater's order and changes one thing. It then
 * expects either acceptance or a FirmwareFlashError whose message starts with the row's text. Rows
 * that change an image's size re-sign it, so the size and area rules decide the outcome rather
 * than the checksum.
 */
#include <gtest/gtest.h>

#include "features/firmware/firmware_bundle_fixture.h"
#include "features/firmware/firmware_updater.h"

namespace orbel::test {
namespace {

// What the updater refuses before it sends anything: each row changes one image of a sound
// bundle (ordered system, grbl, ruva as the updater orders them).
TEST(FirmwareUpdaterImageCheck, RefusesImagesThatDoNotMatchOrDoNotFit) {
  struct Row {
    const char* name;
    std::function<void(std::vector<FirmwareJob>&)> change;
    QString message;  // empty: accepted
  };
  const auto grbl = [](std::vector<FirmwareJob>& jobs) -> FirmwareJob& { return jobs[1]; };
  const auto resign = [](FirmwareJob& job) {
    // Rebuilds the image's metadata from the changed bytes with the same app, version and address,
    // so the checksum matches again. The one-byte row skips this and is refused by the CRC check
    // instead.
    job.bin = firmwareBin(job.bin.app, job.bin.fwVersion, job.bin.binFlashAddr, job.image);
  };
  const std::vector<Row> rows = {
      {"sound bundle", [](std::vector<FirmwareJob>&) {}, ""},
      {"one byte changed",
       [&](std::vector<FirmwareJob>& jobs) {
         grbl(jobs).image[0] = static_cast<char>(grbl(jobs).image[0] ^ 0x80);
       },
       "grbl_v3.2.0 固件文件校验失败（期望 CRC 0x"},
      {"empty image",
       [&](std::vector<FirmwareJob>& jobs) {
         grbl(jobs).image.clear();
         resign(grbl(jobs));
       },
       "grbl_v3.2.0 固件大小异常（0 字节）。已停止刷写，设备没有改动。"},
      {"larger than the cap",
       [&](std::vector<FirmwareJob>& jobs) {
         // The expected text shows 16777217 bytes, one byte above kMaxImageBytes.
         grbl(jobs).image = QByteArray(FirmwareUpdater::kMaxImageBytes + 1, 'x');
         resign(grbl(jobs));
       },
       "grbl_v3.2.0 固件大小异常（16777217 字节）"},
      {"runs into the next image's area",
       [&](std::vector<FirmwareJob>& jobs) {
         // The area runs up to the next image: 256 KiB − 64 KiB = 0x30000 = 196608 bytes. So
         // 0x30001 is one byte over, while the later row's 0x30000 exactly fits.
         grbl(jobs).image = QByteArray(0x30001, 'x');  // grbl at +64 KiB, ruva at +256 KiB
         resign(grbl(jobs));
       },
       "grbl_v3.2.0 固件（196609 字节）超出它的 Flash 区域（0x8010000 起 196608 "
       "字节）。已停止刷写，设备没有改动。"},
      {"exactly fills its area",
       [&](std::vector<FirmwareJob>& jobs) {
         grbl(jobs).image = QByteArray(0x30000, 'x');
         resign(grbl(jobs));
       },
       ""},
      {"past the end of the address space",
       [&](std::vector<FirmwareJob>& jobs) { jobs[2].bin.binFlashAddr = 0xFFFFFF00; },
       "ruva_v1.1.0 固件（3000 字节）超出它的 Flash 区域（0xFFFFFF00 起 256 字节）"},
      {"two images at one address",
       [&](std::vector<FirmwareJob>& jobs) { jobs[2].bin.binFlashAddr = jobs[1].bin.binFlashAddr; },
       "grbl_v3.2.0 和 ruva_v1.1.0 的 Flash 地址相同（0x8010000）"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<FirmwareJob> jobs = threeImageBundle().jobs;
    // Reversing the fixture's list gives system, grbl, ruva, so indices 1 and 2 are grbl and ruva
    // in every row.
    std::reverse(jobs.begin(), jobs.end());
    row.change(jobs);
    if (row.message.isEmpty()) {
      EXPECT_NO_THROW(FirmwareUpdater::checkImages(jobs));
      continue;
    }
    try {
      FirmwareUpdater::checkImages(jobs);
      ADD_FAILURE() << "accepted";
    } catch (const FirmwareFlashError& e) {
      // Only the prefix is compared, since several messages go on with computed values such as the
      // expected CRC.
      EXPECT_TRUE(e.message().startsWith(row.message)) << e.message().toStdString();
    }
  }
}

TEST(FirmwareUpdaterImageCheck, ErrorsCarryTheirUserText) {
  const FirmwareFlashError plain(QStringLiteral("擦除 Flash 失败（错误码 -1）。"));
  EXPECT_EQ(plain.toString(), QStringLiteral("FirmwareFlashError: 擦除 Flash 失败（错误码 -1）。"));
  const BundleVerifyError verify(QStringLiteral("x"));
  // The BundleVerifyError is read through a FirmwareFlashError reference, so its message must come
  // through the base.
  const FirmwareFlashError& asFlash = verify;
  EXPECT_EQ(asFlash.message(), QStringLiteral("x"));
}

}  // namespace
}  // namespace orbel::test
