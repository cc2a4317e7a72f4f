// The whole window end to end: content added through the home page, Start pressed, the questions
// answered, and the job run by the engraver-sim program on a pseudo-terminal through the real
// serial transport, session and queue. What the simulator burnt is held against the design, and
// what it was sent against orbel-gcode's program for the same design saved to a file.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

#include "core/paths/file_dialogs.h"
#include "design/gcode/gcode_build_result.h"
#include "features/job/job_card.h"
#include "features/job/job_flows.h"
#include "features/job/job_formats.h"
#include "features/job/online_progress_card.h"
#include "features/job/start_job_button.h"
#include "job_window_rig.h"
#include "l10n/app_localizations.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

// Every burn lies on some element (within a fraction of a millimetre), and every element has
// burns on it: the design was engraved where it lies, and nowhere else.
void expectBurnsMatch(const SimRecordView& record, const std::vector<Rect>& parts) {
  constexpr double kSlack = 0.3;
  const auto inside = [](const Rect& r, double x, double y) {
    return x >= r.left - kSlack && x <= r.right + kSlack && y >= r.top - kSlack && y <= r.bottom + kSlack;
  };
  std::vector<int> hits(parts.size(), 0);
  int stray = 0;
  QString firstStray;
  int burning = 0;
  for (const auto& b : record.burns) {
    if (b[4] <= 0) continue;
    ++burning;
    bool found = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (inside(parts[i], b[0], b[1]) && inside(parts[i], b[2], b[3])) {
        ++hits[i];
        found = true;
      }
    }
    if (!found && stray++ == 0)
      firstStray = QStringLiteral("(%1,%2)-(%3,%4)").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
  }
  EXPECT_GT(burning, 0);
  EXPECT_EQ(stray, 0) << "burnt outside the design, first " << firstStray.toStdString();
  for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_GT(hits[i], 0) << "nothing burnt on part " << i;
}

std::vector<Rect> designParts(const DesignDocument& doc) {
  std::vector<Rect> out;
  for (const ElementPtr& e : doc.elements()) out.push_back(e->bounds());
  return out;
}

JobCard* card(JobWindowRig& rig, const char* name) {
  return rig.find<JobCard>(QString::fromLatin1(name));
}

// A dialog that hands back a chosen path, as the user would pick it.
class ChosenFile : public FileDialogs {
 public:
  explicit ChosenFile(QString path) : path_(std::move(path)) { setFileDialogs(this); }
  ~ChosenFile() override { setFileDialogs(nullptr); }
  QCoro::Task<std::optional<QString>> openFile(QStringList) override { co_return path_; }
  QCoro::Task<std::optional<QString>> saveFile(QString, QStringList, QString) override { co_return path_; }

 private:
  QString path_;
};

QString writeFile(JobWindowRig& rig, const char* name, const QByteArray& bytes) {
  const QString path = rig.dir.filePath(QString::fromLatin1(name));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  return path;
}

bool settled(const SimRecordView& r) {
  return r.state == QLatin1String("Idle") && r.laserPower == 0;
}

TEST(JobWindowPtyTest, OnlineJobBurnsTheDesignAndStreamsExactlyTheSavedDesignsProgram) {
  // No storage on the board: the job streams, after the question for such boards.
  JobWindowRig rig({"--time-scale", "0", "--storage", "0", "--travel", "200x150"});
  ASSERT_TRUE(rig.connected) << rig.sim.standardError().toStdString();
  rig.addDesign();
  ASSERT_EQ(rig.doc().document().elements().size(), 3u);
  const auto before = rig.recordWhen([](const SimRecordView&) { return true; });
  ASSERT_TRUE(before);
  const auto sentBefore = before->received.size();

  QObject* flows = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!flows) flows = w->findChild<JobFlows*>(QStringLiteral("JobFlows"));
  ASSERT_NE(flows, nullptr);
  QSignalSpy streamEstimates(flows, SIGNAL(streamEstimated(double)));

  rig.press("startJobStart");
  // The question names the job's planned duration once the build is done.
  QLabel* estimate = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    estimate = rig.find<QLabel>(QStringLiteral("JobEstimate"));
    return estimate != nullptr;
  }));
  const QString estimateText = estimate->text();
  EXPECT_TRUE(estimateText.startsWith(QStringLiteral("Estimated time: "))) << estimateText.toStdString();
  rig.answer("JobStartUnsupportedDialog");
  ASSERT_TRUE(waitUntil([&] { return rig.runtime().state().streaming; }));
  EXPECT_NE(card(rig, "OnlineProgressCard"), nullptr);
  // The streamed job's card starts from the same plan, which is not made again.
  ASSERT_EQ(streamEstimates.count(), 1);
  EXPECT_EQ(estimateText,
            AppLocalizations::of().confirmEstimatedTime(fmtDuration(streamEstimates.at(0).at(0).toDouble())));
  ASSERT_TRUE(waitUntil([&] { return rig.runtime().state().streamOutcome == StreamOutcome::completed; },
                        JobWindowRig::kJobTime));
  JobCard* online = card(rig, "OnlineProgressCard");
  ASSERT_NE(online, nullptr);
  EXPECT_EQ(online->title(), AppLocalizations::of().onlineJobDoneTitle());

  const QStringList expected = JobWindowRig::sendable(rig.orbelGcode());
  ASSERT_FALSE(expected.isEmpty());
  // The simulator writes its record now and then: wait for one that holds the whole job.
  const auto after = rig.recordWhen([&](const SimRecordView& r) {
    return settled(r) && r.received.size() >= sentBefore + expected.size();
  });
  ASSERT_TRUE(after);
  EXPECT_TRUE(settled(*after)) << "the beam is still on: " << after->laserPower;
  EXPECT_TRUE(after->violations.isEmpty()) << after->violations.join(QLatin1Char('\n')).toStdString();
  // The record may lag the connect's own lines by one write: the job is the tail, and nothing
  // was sent after it.
  ASSERT_GE(after->received.size() - sentBefore, expected.size());
  EXPECT_EQ(after->received.mid(after->received.size() - expected.size()), expected);
  expectBurnsMatch(*after, designParts(rig.doc().document()));

  // Read: the Start control is back.
  QTest::mouseClick(online->findChild<QPushButton*>(QStringLiteral("OnlineCardDismiss")), Qt::LeftButton);
  EXPECT_NE(rig.find<QToolButton>(QStringLiteral("startJobStart")), nullptr);
}

TEST(JobWindowPtyTest, OfflineJobIsStoredThenRunByTheBoard) {
  // Motion takes (shortened) time: the program must see the board playing the job it stored.
  JobWindowRig rig({"--time-scale", "0.05", "--travel", "200x150"});
  ASSERT_TRUE(rig.connected) << rig.sim.standardError().toStdString();
  rig.addDesign();
  rig.press("startJobStart");
  rig.answer("JobStartDialog");
  ASSERT_TRUE(waitUntil(
      [&] {
        const OfflineJobPhase phase = rig.runtime().state().offlinePhase;
        return phase == OfflineJobPhase::done || phase == OfflineJobPhase::failed;
      },
      JobWindowRig::kJobTime));
  ASSERT_EQ(rig.runtime().state().offlinePhase, OfflineJobPhase::done)
      << rig.runtime().state().offlineError.value_or(QString()).toStdString();
  JobCard* offline = card(rig, "OfflineJobCard");
  ASSERT_NE(offline, nullptr);
  EXPECT_EQ(offline->title(), AppLocalizations::of().offlineDoneTitle());
  const auto after = rig.recordWhen(settled);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->violations.isEmpty()) << after->violations.join(QLatin1Char('\n')).toStdString();
  // The board ran exactly the bytes orbel-gcode writes, line for line.
  const QByteArray program = rig.orbelGcode();
  ASSERT_FALSE(program.isEmpty());
  EXPECT_EQ(after->jobLines.join(QLatin1Char('\n')) + QLatin1Char('\n'), QString::fromLatin1(program));
  expectBurnsMatch(*after, designParts(rig.doc().document()));
  QTest::mouseClick(offline->findChild<QPushButton*>(QStringLiteral("OfflineCardDismiss")), Qt::LeftButton);
  EXPECT_EQ(rig.runtime().state().offlinePhase, OfflineJobPhase::none);
}

TEST(JobWindowPtyTest, GcodeFileFromTheToolRailIsSentAsItIs) {
  JobWindowRig rig({"--time-scale", "0", "--storage", "0", "--travel", "200x150"});
  ASSERT_TRUE(rig.connected) << rig.sim.standardError().toStdString();
  // A square burnt at 30 %, with a comment the controller must never see.
  const QByteArray program =
      "\xEF\xBB\xBF; square \xE6\x96\xB9\n"
      "G21 G90\nG0 X40 Y30\nM4 S300\nG1 X70 F3000\nG1 Y60\nG1 X40\nG1 Y30\nM5\nG0 X0 Y0\n";
  ChosenFile chosen(writeFile(rig, "square.nc", program));
  const auto before = rig.recordWhen([](const SimRecordView&) { return true; });
  ASSERT_TRUE(before);
  rig.press("toolRailButton");
  rig.press("toolGcode");
  rig.answer("GcodeFileDialog");
  ASSERT_TRUE(waitUntil([&] { return rig.runtime().state().streamOutcome == StreamOutcome::completed; },
                        JobWindowRig::kJobTime));
  const auto after = rig.recordWhen(
      [&](const SimRecordView& r) { return settled(r) && r.received.size() >= before->received.size() + 9; });
  ASSERT_TRUE(after);
  // The record is written every 100 ms, so the count seen before may lag the connect's own lines:
  // the job is the tail.
  EXPECT_EQ(after->received.mid(after->received.size() - 9),
            QStringList({"G21 G90", "G0 X40 Y30", "M4 S300", "G1 X70 F3000", "G1 Y60", "G1 X40", "G1 Y30",
                         "M5", "G0 X0 Y0"}));
  expectBurnsMatch(*after, {Rect{40, 30, 70, 60}});
  EXPECT_TRUE(after->violations.isEmpty()) << after->violations.join(QLatin1Char('\n')).toStdString();
}

// A slow cut: seconds of burning at real speed.
const QByteArray kSlowCut = "G21 G90\nM4 S400\nG1 X60 F600\nG1 Y40\nG1 X0\nG1 Y0\nM5\n";

TEST(JobWindowPtyTest, StopMidJobLeavesTheBeamOffAndTheCardStopped) {
  JobWindowRig rig({"--time-scale", "1", "--storage", "0", "--travel", "200x150"});
  ASSERT_TRUE(rig.connected) << rig.sim.standardError().toStdString();
  ChosenFile chosen(writeFile(rig, "slow.nc", kSlowCut));
  rig.press("toolRailButton");
  rig.press("toolGcode");
  rig.answer("GcodeFileDialog");
  ASSERT_TRUE(rig.recordWhen([](const SimRecordView& r) { return r.laserPower > 0; }));
  JobCard* online = card(rig, "OnlineProgressCard");
  ASSERT_NE(online, nullptr);
  // The planned duration gives the time left before there is anything to measure.
  auto* onlineCard = qobject_cast<OnlineProgressCard*>(online);
  ASSERT_NE(onlineCard, nullptr);
  EXPECT_TRUE(waitUntil([&] { return !onlineCard->remainingText().isEmpty(); }, 1500ms));
  QTest::mouseClick(online->findChild<QPushButton*>(QStringLiteral("OnlineCardStop")), Qt::LeftButton);
  rig.answer("JobStopOnlineDialog");
  ASSERT_TRUE(waitUntil([&] { return rig.runtime().state().streamOutcome == StreamOutcome::cancelled; }));
  EXPECT_EQ(online->title(), AppLocalizations::of().onlineJobStoppedTitle());
  const auto after = rig.recordWhen([](const SimRecordView& r) { return r.laserPower == 0; });
  ASSERT_TRUE(after);
  EXPECT_EQ(after->laserPower, 0);
}

TEST(JobWindowPtyTest, ALostLinkMidJobShowsTheFailureAndTheDisconnectDialogNeverDone) {
  JobWindowRig rig({"--time-scale", "1", "--storage", "0", "--travel", "200x150"});
  ASSERT_TRUE(rig.connected) << rig.sim.standardError().toStdString();
  ChosenFile chosen(writeFile(rig, "slow.nc", kSlowCut));
  rig.press("toolRailButton");
  rig.press("toolGcode");
  rig.answer("GcodeFileDialog");
  ASSERT_TRUE(rig.recordWhen([](const SimRecordView& r) { return r.laserPower > 0; }));
  rig.sim.kill();
  ASSERT_TRUE(waitUntil([&] { return rig.runtime().state().streamOutcome == StreamOutcome::failed; }));
  JobCard* online = card(rig, "OnlineProgressCard");
  ASSERT_NE(online, nullptr);
  EXPECT_EQ(online->title(), AppLocalizations::of().onlineJobFailedTitle());
  EXPECT_NE(online->title(), AppLocalizations::of().onlineJobDoneTitle());
  ASSERT_TRUE(waitUntil([&] { return openDialog(QStringLiteral("DisconnectDialog")) != nullptr; }));
  openDialog(QStringLiteral("DisconnectDialog"))
      ->findChild<QPushButton*>(QStringLiteral("Choice_stay"))
      ->click();
}

TEST(JobWindowPtyTest, AnAlarmMidJobEndsTheStreamWithItsText) {
  // Soft limits: the cut runs off the 100 mm travel and the controller raises its alarm.
  JobWindowRig rig({"--time-scale", "1", "--storage", "0", "--travel", "100x100", "--soft-limits"});
  ASSERT_TRUE(rig.connected) << rig.sim.standardError().toStdString();
  ChosenFile chosen(writeFile(rig, "over.nc", "G21 G90\nM4 S400\nG1 X20 F600\nG1 X150\nG1 Y20\nM5\n"));
  rig.press("toolRailButton");
  rig.press("toolGcode");
  rig.answer("GcodeFileDialog");
  ASSERT_TRUE(waitUntil([&] { return rig.runtime().state().streamOutcome == StreamOutcome::failed; }, 20s));
  const std::optional<QString> failure = rig.runtime().state().streamFailure;
  ASSERT_EQ(failure, QStringLiteral("ALARM:2"));
  JobCard* online = card(rig, "OnlineProgressCard");
  ASSERT_NE(online, nullptr);
  EXPECT_EQ(online->title(), AppLocalizations::of().onlineJobFailedTitle());
  EXPECT_TRUE(online->findChild<QLabel*>(QStringLiteral("JobCardNotes"))
                  ->text()
                  .contains(streamFailureText(*failure)));
  const auto after = rig.recordWhen([](const SimRecordView& r) { return r.laserPower == 0; });
  ASSERT_TRUE(after);
  EXPECT_EQ(after->laserPower, 0);
}

}  // namespace
}  // namespace orbel::test
