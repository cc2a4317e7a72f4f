// The start flow's refusals and questions, the cards' buttons and the position preview, on the
// whole window against the engraver-sim program on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include "design/gcode/gcode_background_build.h"
#include "design/model/shape_element.h"
#include "features/job/job_card.h"
#include "features/job/position_preview_dialog.h"
#include "job_window_rig.h"
#include "l10n/app_localizations.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

// Counts the builds started, passing each on to the real one.
class CountedBuilds {
 public:
  CountedBuilds() : saved_(gcodeBuildRunner()) {
    gcodeBuildRunner() = [this](const DesignDocument& d, Point park, std::optional<QSizeF> area) {
      ++count;
      return saved_(d, park, area);
    };
  }
  ~CountedBuilds() { gcodeBuildRunner() = saved_; }
  int count = 0;

 private:
  GcodeBuildRunner saved_;
};

void addSquare(JobWindowRig& rig, Point at, double side) {
  rig.doc().addDrawnShape(std::make_shared<const ShapeElement>(ElementCommon{QStringLiteral("sq"), 0, at},
                                                               ShapeType::rect, side, side, 0));
  rig.doc().clearSelection();
}

TEST(JobFlowsPtyTest, AMachineInAlarmRefusesTheStartAndNothingIsBuilt) {
  JobWindowRig rig({"--time-scale", "0", "--soft-limits", "--travel", "100x100"});
  ASSERT_TRUE(rig.connected) << rig.sim.standardError().toStdString();
  // A job that runs past the soft limits: its alarm ends it and stays (nobody unlocks it).
  rig.runtime().startStream(QStringLiteral("G0 X500\n"));
  ASSERT_TRUE(waitUntil([&] {
    const GrblRuntimeState& s = rig.runtime().state();
    return s.streamOutcome == StreamOutcome::failed && s.status && s.status->state == GrblState::alarm;
  }));
  // The failed job's card gives way to the Start control once it is acknowledged.
  ASSERT_TRUE(
      waitUntil([&] { return rig.find<QPushButton>(QStringLiteral("OnlineCardDismiss")) != nullptr; }));
  rig.find<QPushButton>(QStringLiteral("OnlineCardDismiss"))->click();
  addSquare(rig, {20, 20}, 10);
  CountedBuilds builds;
  rig.press("startJobStart");
  ASSERT_TRUE(waitUntil([&] { return rig.find<QDialog>(QStringLiteral("JobBlockedDialog")) != nullptr; }));
  QDialog* blocked = rig.find<QDialog>(QStringLiteral("JobBlockedDialog"));
  EXPECT_EQ(blocked->windowTitle(), AppLocalizations::of().confirmDeviceAlarmTitle());
  rig.answer("JobBlockedDialog", "JobDialogAcknowledge");
  EXPECT_EQ(builds.count, 0);
  EXPECT_FALSE(rig.runtime().state().streaming);
}

TEST(JobFlowsPtyTest, WithoutConfirmationsABoardWithoutStorageStreamsAtOnceAndSaysSoInTheLog) {
  JobWindowRig rig({"--time-scale", "0", "--storage", "0"});
  ASSERT_TRUE(rig.connected) << rig.sim.standardError().toStdString();
  rig.settings().setConfirmBeforeStart(false);
  addSquare(rig, {20, 20}, 10);
  rig.press("startJobStart");
  ASSERT_TRUE(
      waitUntil([&] { return rig.runtime().state().streamOutcome == StreamOutcome::completed; }, 30s));
  // No question was asked on the way.
  EXPECT_EQ(rig.find<QDialog>(QStringLiteral("JobStartUnsupportedDialog")), nullptr);
  const QStringList log = readLines(rig.rig->logDir.filePath(QStringLiteral("logs/ruva.log")));
  const auto warnings = std::count_if(log.begin(), log.end(), [](const QString& line) {
    return logMessage(line).startsWith(
        QStringLiteral("[开工] 设备不支持可靠工作（noFlash），本次改为在线工作"));
  });
  EXPECT_EQ(warnings, 1);
}

TEST(JobFlowsPtyTest, AJobTooLargeForTheStorageAsksToStreamCancellingEndsConfirmingStreams) {
  // 2 KiB of usable storage: the design does not fit.
  JobWindowRig rig(
      {"--time-scale", "0", "--storage", "4096", "--storage-valid", "2048", "--block-size", "1024"});
  ASSERT_TRUE(rig.connected) << rig.sim.standardError().toStdString();
  rig.addDesign();
  rig.press("startJobStart");
  rig.answer("JobStartDialog");
  ASSERT_TRUE(waitUntil(
      [&] { return rig.find<QDialog>(QStringLiteral("JobStorageFallbackDialog")) != nullptr; }, 30s));
  QLabel* body = rig.find<QDialog>(QStringLiteral("JobStorageFallbackDialog"))
                     ->findChild<QLabel*>(QStringLiteral("JobStorageBody"));
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->text().isEmpty());
  rig.answer("JobStorageFallbackDialog", "JobDialogCancel");
  pumpEvents(200ms);
  EXPECT_FALSE(rig.runtime().state().streaming);
  EXPECT_EQ(rig.runtime().state().offlinePhase, OfflineJobPhase::none);

  rig.press("startJobStart");
  rig.answer("JobStartDialog");
  rig.answer("JobStorageFallbackDialog");
  ASSERT_TRUE(
      waitUntil([&] { return rig.runtime().state().streamOutcome == StreamOutcome::completed; }, 60s));
  EXPECT_EQ(rig.runtime().state().offlinePhase, OfflineJobPhase::none);
}

TEST(JobFlowsPtyTest, PositionPreviewTracesAndClosingItTurnsTheBeamOff) {
  JobWindowRig rig({"--time-scale", "1", "--travel", "200x150"});
  ASSERT_TRUE(rig.connected) << rig.sim.standardError().toStdString();
  addSquare(rig, {150, 50}, 50);
  // Its right edge exactly at the travel's end.
  rig.doc().moveElements({QStringLiteral("sq")},
                         {200 - rig.doc().boundsOf({QStringLiteral("sq")})->right, 0});
  JogPreviewDefaults defaults = rig.settings().state().jogPreview();
  defaults.powerPct = 25;
  defaults.stepMm = 3;
  defaults.loops = 50;
  rig.settings().setJogPreviewDefaults(defaults);
  rig.press("startJobMenu");
  QMenu* menu = rig.find<QMenu>(QStringLiteral("startJobMenuPopup"));
  ASSERT_NE(menu, nullptr);
  for (QAction* a : menu->actions())
    if (a->objectName() == QLatin1String("homePagePositionPreview"))
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
  ASSERT_TRUE(
      waitUntil([&] { return rig.find<PositionPreviewDialog>(QStringLiteral("PositionPreviewDialog")); }));
  auto* dialog = rig.find<PositionPreviewDialog>(QStringLiteral("PositionPreviewDialog"));
  // Stored values made safe: 25 % shows as 10.0 %, a 3 mm step as 1 mm.
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("posPreviewPowerValue"))->text(),
            QStringLiteral("10.0%"));
  EXPECT_EQ(dialog->values().step, 1.0);
  // At the right edge the right arrow can do nothing and says why.
  auto* right = dialog->findChild<QToolButton*>(QStringLiteral("posPreviewRight"));
  EXPECT_FALSE(right->isEnabled());
  EXPECT_EQ(right->toolTip(), AppLocalizations::of().posPreviewAtWorkAreaEdge());
  // A typed width, confirmed with Enter, is applied and the trace starts again with it.
  QLineEdit* w = dialog->findChild<QLineEdit*>(QStringLiteral("posPreviewW"));
  w->selectAll();
  QTest::keyClicks(w, QStringLiteral("30"));
  QTest::keyClick(w, Qt::Key_Return);
  ASSERT_TRUE(
      waitUntil([&] { return std::abs(rig.doc().boundsOf({QStringLiteral("sq")})->width() - 30) < 1e-6; }));
  ASSERT_TRUE(rig.recordWhen([](const SimRecordView& r) { return r.laserPower > 0; }));
  EXPECT_TRUE(right->isEnabled());  // no longer at the edge
  dialog->reject();
  const auto after = rig.recordWhen(
      [](const SimRecordView& r) { return r.laserPower == 0 && r.state == QLatin1String("Idle"); });
  ASSERT_TRUE(after);
  EXPECT_EQ(after->laserPower, 0);
  // The values go back to the settings, the power as shown.
  EXPECT_EQ(rig.settings().state().jogPreview().powerPct, 10);
  EXPECT_EQ(rig.settings().state().jogPreview().stepMm, 1);
}

}  // namespace
}  // namespace orbel::test
