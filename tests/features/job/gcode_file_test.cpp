// G-code files sent as they are: what counts as blank or as G-code, which way a file can go,
// and what a file would make the machine do.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/logging/app_logger.h"
#include "features/job/gcode_file_payload.h"
#include "features/job/gcode_file_send_plan.h"
#include "features/job/gcode_file_summary.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_installer.h"

namespace orbel {
namespace {

TEST(GcodeFileTest, ParseDropsTheMarkAndRecognisesProgramsLoosely) {
  struct Row {
    QByteArray bytes;
    bool blank;
    bool looksLikeGcode;
    QByteArray kept;
  };
  // A file is blank when it holds nothing but a UTF-8 byte order mark, whitespace or NUL bytes,
  // and the mark is removed from the bytes that are kept. G-code is recognised loosely: letter
  // words with spaced or signed numbers, `$` commands and both comment styles count, but words
  // like GOTO do not.
  const std::vector<Row> rows{
      {QByteArray(), true, false, {}},
      {QByteArray("\xEF\xBB\xBF\r\n\n  \t", 9), true, false, {}},
      {QByteArray("\0\0\n", 3), true, false, {}},
      {"G0 X10\n", false, true, "G0 X10\n"},
      {"\xEF\xBB\xBFg1x5", false, true, "g1x5"},
      {"M 3 S100", false, true, "M 3 S100"},
      {"T-1", false, true, "T-1"},
      {"$H", false, true, "$H"},
      {"; a comment", false, true, "; a comment"},
      {"(header)", false, true, "(header)"},
      {"hello world\nthis is text", false, false, "hello world\nthis is text"},
      {"GOTO X", false, false, "GOTO X"},
      // Non-ASCII bytes do not stop the look at the rest of the head.
      {"\xE4\xBD\xA0\xE5\xA5\xBD G1", false, true, "\xE4\xBD\xA0\xE5\xA5\xBD G1"},
      // Only the first kilobyte is looked at.
      {QByteArray(1024, 'x') + "G1", false, false, QByteArray(1024, 'x') + "G1"},
  };
  for (const Row& row : rows) {
    const auto payload = GcodeFilePayload::parse(QStringLiteral("f.nc"), row.bytes);
    // A blank file gives no payload at all, so the remaining checks are skipped for it.
    ASSERT_EQ(!payload.has_value(), row.blank) << row.bytes.toStdString();
    if (!payload) continue;
    EXPECT_EQ(payload->looksLikeGcode, row.looksLikeGcode) << row.bytes.toStdString();
    EXPECT_EQ(payload->bytes, row.kept);
    EXPECT_EQ(payload->name, QStringLiteral("f.nc"));
  }
}

TEST(GcodeFileTest, ReadingGivesTheBaseNameAndFailsWithTheSystemsReason) {
  QTemporaryDir dir;
  AppLogger::instance().resetForTesting();
  // The logger is pointed at the temporary directory for this test and reset again at its end.
  AppLogger::instance().initAt(dir.path());
  const QString path = dir.filePath(QStringLiteral("part.gcode"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("G21\nG1 X1 F100\n");
  file.close();
  const auto payload = GcodeFilePayload::read(path);
  ASSERT_TRUE(payload);
  // Reading a full path keeps only the base name.
  EXPECT_EQ(payload->name, QStringLiteral("part.gcode"));
  // A file that cannot be opened throws GcodeFileReadError.
  EXPECT_THROW(GcodeFilePayload::read(dir.filePath(QStringLiteral("missing.nc"))), GcodeFileReadError);
  AppLogger::instance().resetForTesting();
}

TEST(GcodeFileTest, SendPlanChoosesTheWayAndItsText) {
  CatalogueInstaller::install(QStringLiteral("en"));
  const AppLocalizations& l = AppLocalizations::of();
  // 100 MiB is printed as "100.0 MB", and 1 << 20 bytes as "1.0 MB", so sizes are binary megabytes
  // with one decimal.
  const std::int64_t big = 100LL * 1024 * 1024;
  struct Row {
    const char* what;
    FlowPlan plan;
    std::int64_t size;
    bool offline, online;
    std::optional<QString> fallback, tooLarge;
  };
  // Only a ready flow plan allows the offline way. Any rejection gives a fallback text, which
  // names the storage limit when the file is too large to store. A file exactly at kOnlineLimit
  // can still go online, while 100 MiB is too large for both ways.
  const std::vector<Row> rows{
      {"stored", FlowPlanReady{4096, 4096}, 10240, true, true, std::nullopt, std::nullopt},
      {"old firmware", FlowPlanRejected{FlowRejectKind::firmwareTooOld}, 10240, false, true,
       l.gcodeFileOfflineUnavailable(), std::nullopt},
      {"no storage", FlowPlanRejected{FlowRejectKind::noFlash}, 10240, false, true,
       l.gcodeFileOfflineUnavailable(), std::nullopt},
      {"too large to store", FlowPlanRejected{FlowRejectKind::tooLargeMaxed, {}, {}, 3 << 20, 1 << 20},
       3 << 20, false, true, l.gcodeFileOfflineTooLarge(QStringLiteral("1.0 MB")), std::nullopt},
      {"at the online limit", FlowPlanRejected{FlowRejectKind::noFlash}, GcodeFileSendPlan::kOnlineLimit,
       false, true, l.gcodeFileOfflineUnavailable(), std::nullopt},
      {"too large for both", FlowPlanRejected{FlowRejectKind::noFlash}, big, false, false,
       l.gcodeFileOfflineUnavailable(), l.gcodeFileOnlineTooLarge(QStringLiteral("100.0 MB"))},
  };
  for (const Row& row : rows) {
    const GcodeFileSendPlan plan = GcodeFileSendPlan::of(row.plan, row.size);
    EXPECT_EQ(plan.offlinePossible, row.offline) << row.what;
    EXPECT_EQ(plan.onlinePossible, row.online) << row.what;
    EXPECT_EQ(plan.fallbackText, row.fallback) << row.what;
    EXPECT_EQ(plan.tooLargeText, row.tooLarge) << row.what;
  }
}

TEST(GcodeFileTest, SummaryFindsTheLinesTheTravelAndWhereItBurns) {
  struct Row {
    const char* what;
    QByteArray program;
    std::int64_t lines;
    std::optional<Rect> travel;
    std::optional<Rect> burn;
  };
  // Lines count only lines with commands, and a `$` setting line counts too. Travel is the box of
  // all positions from (0, 0). Burn covers only moves made while the laser is on with power above
  // zero. G20 scales by 25.4 and G91 adds moves to the current position.
  const std::vector<Row> rows{
      {"empty", "", 0, std::nullopt, std::nullopt},
      {"comments only", "; a\n\n  ;b\n", 0, std::nullopt, std::nullopt},
      {"rapid only", "G0 X10 Y20\n", 1, Rect{0, 0, 10, 20}, std::nullopt},
      {"square burnt with M4", "G90 G21\nG0 X10 Y10\nM4 S500\nG1 X20 F1000\nY20\nX10\nY10\nM5\n", 8,
       Rect{0, 0, 20, 20}, Rect{10, 10, 20, 20}},
      {"power zero burns nothing", "M3 S0\nG1 X5 Y5 F100\n", 2, Rect{0, 0, 5, 5}, std::nullopt},
      {"M5 switches off", "M3 S100\nM5\nG1 X5 F100\n", 3, Rect{0, 0, 5, 0}, std::nullopt},
      {"inches", "G20\nM3 S10\nG1 X1 Y1 F10\n", 3, Rect{0, 0, 25.4, 25.4}, Rect{0, 0, 25.4, 25.4}},
      {"relative", "G91\nG0 X5 Y5\nM3 S10\nG1 X5\n", 4, Rect{0, 0, 10, 5}, Rect{5, 5, 10, 5}},
      // A half circle from (0,0) to (20,0) about (10,0): the whole circle's box.
      {"arc", "M3 S10\nG2 X20 Y0 I10 J0 F100\n", 2, Rect{0, -10, 20, 10}, Rect{0, -10, 20, 10}},
      {"comments and settings", "$H\nG1 X5 (to X9) ; Y9\n$J=G91 X100\n", 3, Rect{0, 0, 5, 0}, std::nullopt},
      // Numbers as a controller reads them: no exponent, no hexadecimal.
      {"unparsable words", "G1 Xfoo Y3\nG1 X1e999\n", 2, Rect{0, 0, 1, 3}, std::nullopt},
      {"no hexadecimal", "G0X10Y20\n", 1, Rect{0, 0, 10, 20}, std::nullopt},
      // Beyond any machine: neither that move nor the way back count.
      {"out of any reach", "G0 X1000000000\nG0 X1\n", 2, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    const GcodeFileSummary s = GcodeFileSummary::of(row.program);
    EXPECT_EQ(s.lines, row.lines) << row.what;
    EXPECT_EQ(s.travel, row.travel) << row.what;
    EXPECT_EQ(s.burn, row.burn) << row.what;
  }
}

}  // namespace
}  // namespace orbel
