// The job screens' rules without widgets: when a start is refused and why, the sizes, rates and
// durations the cards show, and the confirmation texts.
#include <gtest/gtest.h>

#include "connection/protocol/grbl/grbl_error_text.h"
#include "design/gcode/job_bounds.h"
#include "features/job/job_block_reason.h"
#include "features/job/job_confirm_texts.h"
#include "features/job/job_formats.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_installer.h"

namespace orbel {
namespace {

// Installing the English catalogue before each test makes the formatted texts and the
// AppLocalizations strings come from the same language.
class JobRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { CatalogueInstaller::install(QStringLiteral("en")); }
};

// Builds an attached state; passing nullopt leaves status unset, which models a link with no
// status report read yet.
GrblRuntimeState attachedIn(std::optional<GrblState> state) {
  GrblRuntimeState s;
  s.attached = true;
  if (state) {
    GrblStatus status;
    status.state = *state;
    s.status = status;
  }
  return s;
}

TEST_F(JobRulesTest, BlockReasonsFollowTheirOrder) {
  const AppLocalizations& l = AppLocalizations::of();
  // Default-constructed, so it is not attached and has no status.
  GrblRuntimeState detached;
  // An idle status with the offline phase set to working is refused like a board busy with its own
  // job.
  GrblRuntimeState offlineWorking = attachedIn(GrblState::idle);
  offlineWorking.offlinePhase = OfflineJobPhase::working;
  struct Row {
    const char* what;
    GrblRuntimeState runtime;
    ConnectionPhase phase;
    bool busyOffline;
    bool empty;
    bool requireContent;
    // requireContent false models a start that does not need the canvas, so an empty canvas alone
    // does not block it.
    std::optional<QString> title;  // none: no block
  };
  // The rows show the precedence: connection phase first, then the board's own job, then a missing
  // status, then the reported machine state, and only for an idle machine the empty canvas.
  const std::vector<Row> rows{
      {"lost link", detached, ConnectionPhase::disconnected, false, false, true, l.disconnectTitle()},
      {"never connected", detached, ConnectionPhase::idle, false, false, true, l.confirmNoDeviceTitle()},
      {"connecting", detached, ConnectionPhase::connecting, false, false, true, l.confirmNoDeviceTitle()},
      // The board's own job outranks everything the status says.
      {"board busy", attachedIn(GrblState::alarm), ConnectionPhase::connected, true, false, true,
       l.confirmDeviceBusyOfflineTitle()},
      {"offline working", offlineWorking, ConnectionPhase::connected, false, false, true,
       l.confirmDeviceBusyOfflineTitle()},
      {"no status yet", attachedIn(std::nullopt), ConnectionPhase::connected, false, false, true,
       l.confirmReadingStatusTitle()},
      {"idle, empty canvas", attachedIn(GrblState::idle), ConnectionPhase::connected, false, true, true,
       l.confirmCanvasEmptyTitle()},
      {"idle, empty canvas, file", attachedIn(GrblState::idle), ConnectionPhase::connected, false, true,
       false, std::nullopt},
      {"idle with content", attachedIn(GrblState::idle), ConnectionPhase::connected, false, false, true,
       std::nullopt},
      {"run", attachedIn(GrblState::run), ConnectionPhase::connected, false, false, true,
       l.confirmDeviceMovingTitle()},
      {"jog", attachedIn(GrblState::jog), ConnectionPhase::connected, false, false, true,
       l.confirmDeviceMovingTitle()},
      {"hold", attachedIn(GrblState::hold), ConnectionPhase::connected, false, false, true,
       l.confirmDeviceHoldTitle()},
      // An alarm refuses even an empty canvas's start with the alarm, not the empty canvas.
      {"alarm", attachedIn(GrblState::alarm), ConnectionPhase::connected, false, true, true,
       l.confirmDeviceAlarmTitle()},
      {"door", attachedIn(GrblState::door), ConnectionPhase::connected, false, false, true,
       l.confirmDeviceDoorTitle()},
      {"home", attachedIn(GrblState::home), ConnectionPhase::connected, false, false, true,
       l.confirmDeviceHomingTitle()},
      {"sleep", attachedIn(GrblState::sleep), ConnectionPhase::connected, false, false, true,
       l.confirmDeviceSleepTitle()},
      {"check", attachedIn(GrblState::check), ConnectionPhase::connected, false, false, true,
       l.confirmDeviceCheckTitle()},
      {"unknown", attachedIn(GrblState::unknown), ConnectionPhase::connected, false, false, true,
       l.confirmDeviceStateTitle(QStringLiteral("Unknown"))},
  };
  for (const Row& row : rows) {
    const auto reason =
        jobBlockReason({row.runtime, row.phase, row.busyOffline, row.empty, row.requireContent});
    // Whether a block exists must match first; ASSERT stops the loop there, so the title is
    // compared only when both agree a block exists.
    ASSERT_EQ(reason.has_value(), row.title.has_value()) << row.what;
    if (reason) {
      EXPECT_EQ(reason->title, *row.title) << row.what;
    }
  }
}

TEST_F(JobRulesTest, SizesRatesAndDurationsReadAsTheCardsShowThem) {
  struct Row {
    QString got;
    QString want;
  };
  // fmtJobSize rounds to whole KB below 1 MiB (1536 → 2 KB, 1048575 → 1024 KB); the card formats
  // have no spaces; 59.6 s rounds up to 1 min; whole minutes drop the seconds; hours always show
  // minutes; a zero speed or zero bytes left drops the time left; percentages round, clamp at 100
  // and read NaN as 0.
  const std::vector<Row> rows{
      {fmtJobSize(1023), QStringLiteral("1023 bytes")},
      {fmtJobSize(1536), QStringLiteral("2 KB")},
      {fmtJobSize(1048575), QStringLiteral("1024 KB")},
      {fmtJobSize(1048576), QStringLiteral("1.0 MB")},
      {fmtCardSize(512), QStringLiteral("512")},
      {fmtCardSize(1536), QStringLiteral("1.5KB")},
      {fmtCardSize(1048576), QStringLiteral("1.00MB")},
      {fmtSpeed(512), QStringLiteral("512B/s")},
      {fmtSpeed(2048), QStringLiteral("2.0KB/s")},
      {fmtSpeed(1048576), QStringLiteral("1.00MB/s")},
      {fmtDuration(45), QStringLiteral("45 s")},
      {fmtDuration(59.6), QStringLiteral("1 min")},
      {fmtDuration(200), QStringLiteral("3 min 20 s")},
      {fmtDuration(180), QStringLiteral("3 min")},
      {fmtDuration(3600), QStringLiteral("1 h 0 min")},
      {fmtDuration(3900), QStringLiteral("1 h 5 min")},
      {fmtSpeedWithEta(2048, 61440), QStringLiteral("2.0KB/s · 30 s left")},
      {fmtSpeedWithEta(2048, 122880), QStringLiteral("2.0KB/s · 1 min left")},
      {fmtSpeedWithEta(2048, 0), QStringLiteral("2.0KB/s")},
      {fmtSpeedWithEta(0, 4096), QStringLiteral("0B/s")},
      {fmtPercent(0.424), QStringLiteral("42%")},
      {fmtPercent(1.7), QStringLiteral("100%")},
      {fmtPercent(std::nan("")), QStringLiteral("0%")},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.want);
}

// Known reasons map to titles, error codes go through describeGrblError, an empty reason reads as
// unknown, and any other text passes through unchanged.
TEST_F(JobRulesTest, StreamFailuresReadInTheUsersWords) {
  const AppLocalizations& l = AppLocalizations::of();
  struct Row {
    const char* reason;
    QString want;
  };
  const std::vector<Row> rows{
      {"Alarm", l.confirmDeviceAlarmTitle()}, {"disconnected", l.disconnectTitle()},
      {"detached", l.disconnectTitle()},      {"error:9", describeGrblError(QStringLiteral("error:9"))},
      {"", l.offlineUnknownError()},          {"something else", QStringLiteral("something else")},
  };
  for (const Row& row : rows)
    EXPECT_EQ(streamFailureText(QString::fromLatin1(row.reason)), row.want) << row.reason;
  // The described error keeps its code at the front.
  EXPECT_TRUE(describeGrblError(QStringLiteral("error:9")).startsWith(QStringLiteral("error:9")));
}

// Only non-zero counters are named, in the order retransmits, reconnects, drops, joined by " · ";
// all zeros give an empty line.
TEST_F(JobRulesTest, TroubleLineNamesOnlyWhatHappened) {
  struct Row {
    std::int64_t retransmits, reconnects, drops;
    QString want;
  };
  const std::vector<Row> rows{
      {0, 0, 0, QString()},
      {2, 0, 0, QStringLiteral("2 transfer error(s) corrected")},
      {1, 1, 3,
       QStringLiteral("1 transfer error(s) corrected · Reconnected 1 time(s) · 3 dropped by device")},
      {0, 0, 1, QStringLiteral("1 dropped by device")},
  };
  for (const Row& row : rows) {
    GrblRuntimeState s;
    s.offlineRetransmits = row.retransmits;
    s.offlineReconnects = row.reconnects;
    s.offlineDropCount = row.drops;
    EXPECT_EQ(offlineTroubleLine(s), row.want);
  }
}

TEST_F(JobRulesTest, OutOfRangeRowsNameTheOverflowInOrder) {
  JobBounds bounds;
  bounds.workArea = QSizeF(300, 200);
  // The Rect fields are left, top, right and bottom: the content runs past the left by 5, past the
  // right by 310 - 300 = 10, and below zero by 1.26, which reads 1.3.
  bounds.content = Rect{-5, -1.26, 310, 150};
  const OutOfRangeTexts texts = JobConfirmTexts::outOfRange(bounds);
  EXPECT_EQ(texts.title, AppLocalizations::of().confirmContentOutOfRangeTitle());
  EXPECT_EQ(texts.travel, QStringLiteral("300.0 × 200.0 mm"));
  EXPECT_EQ(texts.range, QStringLiteral("X -5.0 ~ 310.0    Y -1.3 ~ 150.0 mm"));
  // The top edge at 150 stays inside the 200 mm height, so it is left out.
  EXPECT_EQ(texts.overflow, QStringLiteral("Left 5.0mm, Right 10.0mm, Bottom 1.3mm"));

  // Only the overscan leaves the area: its own title, body and advice.
  JobBounds overscan;
  overscan.workArea = QSizeF(300, 200);
  overscan.content = Rect{10, 10, 100, 100};
  // Only the overscan band crosses the left edge, by 2.5 mm, while the content itself stays
  // inside.
  overscan.overscan = Rect{-2.5, 10, 112.5, 100};
  overscan.largestOverscan = 12.5;
  const OutOfRangeTexts o = JobConfirmTexts::outOfRange(overscan);
  EXPECT_EQ(o.title, AppLocalizations::of().confirmOverscanOutOfRangeTitle());
  // The body quotes largestOverscan with one decimal.
  EXPECT_EQ(o.body, AppLocalizations::of().confirmOverscanBody(QStringLiteral("12.5")));
  EXPECT_EQ(o.overflow, QStringLiteral("Left 2.5mm"));
  // With nothing to report, the overflow text is an em dash.
  EXPECT_EQ(JobConfirmTexts::overflow({}), QStringLiteral("—"));
}

TEST_F(JobRulesTest, StorageRejectionsExplainThemselvesByKind) {
  const AppLocalizations& l = AppLocalizations::of();
  struct Row {
    FlowPlanRejected rejection;
    QString title;
    QString body;
  };
  // The last two fields are the job's size and the storage's size, formatted like fmtJobSize (3
  // MiB → 3.0 MB, 2048 → 2 KB); the second field is the firmware version, and a missing one reads
  // as unknown.
  const std::vector<Row> rows{
      {{FlowRejectKind::tooLargeMaxed, {}, {}, 3 * 1048576, 1048576},
       l.confirmStorageFullTitle(),
       l.confirmStorageMaxedBody(QStringLiteral("3.0 MB"), QStringLiteral("1.0 MB"))},
      {{FlowRejectKind::tooLargeUpgradable, {}, {}, 2048, 1024},
       l.confirmStorageFullTitle(),
       l.confirmStorageUpgradableBody(QStringLiteral("2 KB"), QStringLiteral("1 KB"))},
      {{FlowRejectKind::noFlash, {}, {}, 10, 0}, l.confirmNoFlashTitle(), l.confirmNoFlashBody()},
      {{FlowRejectKind::firmwareNoInfo, {}, {}, 10, 0},
       l.confirmFirmwareTooOldTitle(),
       l.confirmFirmwareNoInfoBody()},
      {{FlowRejectKind::firmwareTooOld, QStringLiteral("raw 1.2"), {}, 10, 0},
       l.confirmFirmwareTooOldTitle(),
       l.confirmFirmwareTooOldBody(QStringLiteral("raw 1.2"))},
      {{FlowRejectKind::firmwareTooOld, {}, {}, 10, 0},
       l.confirmFirmwareTooOldTitle(),
       l.confirmFirmwareTooOldBody(l.labelUnknown())},
  };
  for (const Row& row : rows) {
    const JobNotice notice = JobConfirmTexts::flowRejected(row.rejection);
    EXPECT_EQ(notice.title, row.title);
    EXPECT_EQ(notice.body, row.body);
    // Every rejection kind must also carry some advice.
    EXPECT_FALSE(notice.hint.isEmpty());
  }
}

}  // namespace
}  // namespace orbel
