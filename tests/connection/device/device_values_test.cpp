/*
 * Checks small value rules of the device layer one table at a time: which reason
 * flowUnsupportedReason gives for an application table and storage facts, the text forms of device
 * errors and the known-model list, how GrblProfile reads JSON, and how GrblProfileCache loads,
 * keeps and saves a profile. Each row feeds one input and names the result it must give. The row's
 * name or text is streamed into the failure message, so a failing row can be found. The cache test
 * runs four caches in turn over one temporary directory and compares the tagged log lines they
 * leave, in order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "connection/device/device_errors.h"
#include "connection/device/device_model.h"
#include "connection/device/flow_unsupported_reason.h"
#include "connection/device/grbl_profile_cache.h"
#include "support/test_support.h"
#include "virtual_sim_link.h"

namespace orbel::test {
namespace {

// Builds an application table with entries at keys 1 and 3 and current set to 3. The bundle entry
// at key 0 is added only when an info word is given, so std::nullopt yields a table with no bundle
// entry at all.
RuvaAppInfo tableWithBundle(std::optional<std::uint32_t> bundleInfo) {
  RuvaAppInfo info;
  info.current = 3;
  info.entries[1] = RuvaAppEntry{1, {1, 2, 0}, 0};
  info.entries[3] = RuvaAppEntry{3, {3, 1, 0}, 0};
  if (bundleInfo) info.entries[0] = RuvaAppEntry{0, {}, *bundleInfo};
  return info;
}

// The info word: channel code in bits 0-7, then major, minor, patch.
std::uint32_t bundleWord(int channel, int major, int minor, int patch) {
  // For example, bundleWord(200, 3, 1, 0) is 200 + (3 << 8) + (1 << 16) = 66504. A part above 255
  // would spill into the next field.
  return static_cast<std::uint32_t>(channel) | (static_cast<std::uint32_t>(major) << 8) |
         (static_cast<std::uint32_t>(minor) << 16) | (static_cast<std::uint32_t>(patch) << 24);
}

// Each row breaks one check while passing the ones before it, so the expected reasons show the
// order: table, then bundle channel and version, then flash size, then valid size and block size.
// Channels 0 and 255 are refused while 105 and 200 pass. A version part of 10 passes but 11 does
// not, and 3.0.0 is the lowest version accepted.
TEST(FlowUnsupportedReason, FirstFailingTestWins) {
  using R = FlowUnsupportedReason;
  struct Row {
    const char* name;
    std::optional<RuvaAppInfo> table;
    std::int64_t flash;
    std::optional<std::int64_t> valid;
    std::optional<std::int64_t> block;
    std::optional<R> expected;
  };
  const auto bundle = [](int c, int a, int b, int p) { return tableWithBundle(bundleWord(c, a, b, p)); };
  const std::vector<Row> rows = {
      {"no table", std::nullopt, 0, std::nullopt, std::nullopt, R::noAppInfo},
      {"no bundle entry", tableWithBundle(std::nullopt), 16, 15, 4096, R::firmwareTooOld},
      {"channel 0", bundle(0, 3, 1, 0), 16, 15, 4096, R::firmwareTooOld},
      {"channel 255", bundle(255, 3, 1, 0), 16, 15, 4096, R::firmwareTooOld},
      {"version part above 10", bundle(200, 3, 11, 0), 16, 15, 4096, R::firmwareTooOld},
      {"v2.9.9", bundle(200, 2, 9, 9), 16, 15, 4096, R::firmwareTooOld},
      {"v3.0.0 without flash", bundle(200, 3, 0, 0), 0, 15, 4096, R::noFlash},
      {"no valid size", bundle(200, 3, 0, 0), 16, std::nullopt, 4096, R::noFlashInfo},
      {"block size 0", bundle(200, 3, 0, 0), 16, 15, 0, R::noFlashInfo},
      {"v3.0.0 complete", bundle(200, 3, 0, 0), 16, 15, 4096, std::nullopt},
      {"preview 10.10.10", bundle(105, 10, 10, 10), 16, 15, 4096, std::nullopt},
  };
  for (const Row& row : rows) {
    // An expected nullopt means no reason is found and the upload is supported.
    EXPECT_EQ(flowUnsupportedReason(row.table, row.flash, row.valid, row.block), row.expected) << row.name;
  }
}

// Codes are printed in lowercase hex without zero padding, so 0x0f reads as 0xf. findKnownModel
// returns an optional model looked up by its code, and the known list holds exactly 17 entries.
TEST(DeviceErrors, TextForms) {
  EXPECT_EQ(DeviceNoResponseError().toString(), "DeviceNoResponseError");
  EXPECT_EQ(DeviceUnknownResponseError(0x5a).toString(), "DeviceUnknownResponseError(0x5a)");
  EXPECT_EQ(DeviceUnsupportedError(0x0f).toString(), "DeviceUnsupportedError(0xf)");
  EXPECT_EQ(SwitchGrblFailedError().toString(), "SwitchGrblFailedError");
  EXPECT_EQ(findKnownModel(0x43)->name, "Ruva TernGrandII");
  EXPECT_FALSE(findKnownModel(0x3a).has_value());
  EXPECT_EQ(knownModels().size(), 17u);
}

// Fractions are cut toward zero, an acceleration of the wrong type or a missing one becomes 0, a
// missing rxBuffer becomes 128, and a number too large is clamped to 2147483647. The travel sizes
// must be numbers that stay above zero after cutting, so 0, 0.5 and the string "400" are refused,
// as are an array and broken text.
TEST(GrblProfile, ReadsTolerantlyAndRefusesAMissingWorkArea) {
  struct Row {
    const char* text;
    std::optional<GrblProfile> expected;
  };
  const std::vector<Row> rows = {
      {R"({"travelMaxX":400,"travelMaxY":300,"accelX":1000,"accelY":900,"accelZ":100,"rxBuffer":256})",
       GrblProfile{400, 300, 1000, 900, 100, 256}},
      {R"({"travelMaxX":400.9,"travelMaxY":300.2,"accelX":"fast"})", GrblProfile{400, 300, 0, 0, 0, 128}},
      {R"({"travelMaxX":0,"travelMaxY":300})", std::nullopt},
      {R"({"travelMaxX":0.5,"travelMaxY":300})", std::nullopt},
      {R"({"travelMaxX":"400","travelMaxY":300})", std::nullopt},
      {R"({"travelMaxX":1e300,"travelMaxY":300})", GrblProfile{2147483647, 300, 0, 0, 0, 128}},
      {R"([400,300])", std::nullopt},
      {"{broken", std::nullopt},
  };
  for (const Row& row : rows) {
    std::optional<GrblProfile> got;
    // A nullopt result and a thrown std::runtime_error both count as a refusal, since got stays
    // empty when fromJson throws.
    try {
      got = GrblProfile::fromJson(row.text);
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(got, row.expected) << row.text;
  }
  const GrblProfile p{430, 390, 1000, 1000, 100, 256};
  // The output of toJson must read back as an equal profile.
  EXPECT_EQ(GrblProfile::fromJson(p.toJson()), p);
  EXPECT_EQ(p.toString(), "行程 430x390 mm，加速度 1000/1000/100 mm/s²，rxBuffer=256");
}

// Each cache takes a function that names its directory, and the profile is stored in
// last_grbl_params.json inside it. The first save must create the missing nested directory.
TEST(GrblProfileCache, SavesLoadsAndLogsWhatItCannotUse) {
  LogCapture log;
  QTemporaryDir dir;
  const QString file = QDir(dir.path()).filePath("nested/last_grbl_params.json");
  {
    GrblProfileCache cache([&] { return QDir(dir.path()).filePath("nested"); });
    // A missing file loads as nullopt and leaves no tagged log line.
    EXPECT_EQ(runTask(cache.load()), std::nullopt);
    runTask(cache.save(GrblProfile{400, 300, 1, 2, 3, 256}));
    EXPECT_TRUE(QFile::exists(file));
  }
  {
    GrblProfileCache cache([&] { return QDir(dir.path()).filePath("nested"); });
    // A fresh cache over the same directory reads the file written by the first one, and logs the
    // value it read.
    EXPECT_EQ(runTask(cache.load()), (GrblProfile{400, 300, 1, 2, 3, 256}));
    // Kept in memory: a changed file is not read again.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A zero travel width makes the file unusable, which the next cache shows.
    f.write(R"({"travelMaxX":0,"travelMaxY":300})");
    f.close();
    EXPECT_EQ(runTask(cache.load())->travelMaxX, 400);
  }
  {
    GrblProfileCache cache([&] { return QDir(dir.path()).filePath("nested"); });
    // This cache reads the overwritten file, refuses it for its zero travel width, returns nullopt
    // and logs the read failure.
    EXPECT_EQ(runTask(cache.load()), std::nullopt);
  }
  {
    // When the directory function throws, load returns nullopt and save only logs, each with the
    // thrown message.
    GrblProfileCache cache([]() -> QString { throw std::runtime_error("no home"); });
    EXPECT_EQ(runTask(cache.load()), std::nullopt);
    runTask(cache.save(GrblProfile{1, 1, 0, 0, 0, 128}));
  }
  // Only lines with the cache's tag are compared, in the order they were written. The successful
  // save and the missing-file load add none.
  const QStringList lines = log.messagesTagged({"[设备参数]"});
  EXPECT_EQ(lines, (QStringList{"[设备参数] 读到上次的值：行程 400x300 mm，加速度 1/2/3 mm/s²，rxBuffer=256",
                                "[设备参数] 读取失败: no work area in the file",
                                "[设备参数] 取不到存储目录: no home", "[设备参数] 写入失败: no home"}));
}

}  // namespace
}  // namespace orbel::test
