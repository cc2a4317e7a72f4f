/*
 * Drives the device page through DeviceScreenRig against an in-process simulated engraver. It
 * clicks buttons and types keys with QTest, then checks the page's labels, what the simulator
 * received and its state, and the app log. Waits are driven by the rig's controllable timers,
 * which the tests fire by hand, and by waitUntil for asynchronous replies. The helpers read the
 * page's information form and the console of the control dialog. Each test builds its own rig, so
 * no state carries over.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "features/device/control_dialog.h"
#include "features/device/device_screen_rig.h"
#include "features/device/grbl_config_dialog.h"
#include "features/device/homing_dialog.h"
#include "features/device/jog_pad.h"

namespace orbel {
namespace {

using test::DeviceScreenRig;
using test::waitUntil;

// Gives one "Label: value" string per form row, or an empty list if the form is absent. Every row
// must hold a label in both columns, because both are dereferenced.
QStringList infoRows(DeviceScreenRig& rig) {
  auto* form = rig.page->findChild<QFormLayout*>(QStringLiteral("deviceInfoRows"));
  QStringList rows;
  if (!form) return rows;
  for (int i = 0; i < form->rowCount(); ++i) {
    auto* label = qobject_cast<QLabel*>(form->itemAt(i, QFormLayout::LabelRole)->widget());
    auto* value = qobject_cast<QLabel*>(form->itemAt(i, QFormLayout::FieldRole)->widget());
    rows << label->text() + QStringLiteral(": ") + value->text();
  }
  return rows;
}

// Returns the first ControlDialog child of the page after the click, or null if none opened.
ControlDialog* openControls(DeviceScreenRig& rig) {
  QTest::mouseClick(rig.find<QPushButton>(QStringLiteral("deviceControl")), Qt::LeftButton);
  return rig.page->findChild<ControlDialog*>();
}

// The console's lines, in display order.
QStringList consoleLines(ControlDialog* dialog) {
  auto* log = dialog->findChild<QListWidget*>(QStringLiteral("consoleLog"));
  QStringList lines;
  for (int i = 0; i < log->count(); ++i) lines << log->item(i)->text();
  return lines;
}

TEST(DevicePageTest, ConnectsToTheSimulatedEngraverAndShowsWhatItIs) {
  DeviceScreenRig rig;
  ASSERT_TRUE(rig.connectSimulated());
  EXPECT_TRUE(rig.connection->state().simulated);
  EXPECT_EQ(rig.find<QLabel>(QStringLiteral("deviceConnectedTitle"))->text(),
            QStringLiteral("Connected to the simulated engraver"));
  const QStringList rows = infoRows(rig);
  EXPECT_TRUE(rows.contains(QStringLiteral("Model: Ruva Tern"))) << rows.join(u'|').toStdString();
  // 400 × 400 mm is the simulated engraver's work area with the default configuration.
  EXPECT_TRUE(rows.contains(QStringLiteral("Work area: 400 × 400 mm"))) << rows.join(u'|').toStdString();
  EXPECT_TRUE(rows.contains(QStringLiteral("Storage: 15 MB"))) << rows.join(u'|').toStdString();
  // Every line of the link says it is the simulated engraver.
  EXPECT_FALSE(rig.log(QStringLiteral("(传输: sim")).isEmpty());
  EXPECT_TRUE(rig.log(QStringLiteral("usb")).isEmpty());
  EXPECT_FALSE(rig.log(QStringLiteral("连接模拟雕刻机")).isEmpty());
  EXPECT_TRUE(rig.sim().violations().empty());
}

TEST(DevicePageTest, TheConsoleShowsRepliesErrorTextsAndRecallsLinesWithTheArrowKeys) {
  DeviceScreenRig rig;
  ASSERT_TRUE(rig.connectSimulated());
  ControlDialog* dialog = openControls(rig);
  ASSERT_NE(dialog, nullptr);
  auto* input = dialog->findChild<QLineEdit*>(QStringLiteral("consoleInput"));
  input->setFocus();
  QTest::keyClicks(input, QStringLiteral("$I"));
  QTest::keyClick(input, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return consoleLines(dialog).size() >= 2; }));
  // Each command is echoed with "> " in front, and its reply follows it.
  EXPECT_EQ(consoleLines(dialog).at(0), QStringLiteral("> $I"));
  EXPECT_TRUE(consoleLines(dialog).at(1).startsWith(QStringLiteral("[VER:")))
      << consoleLines(dialog).at(1).toStdString();

  QTest::keyClicks(input, QStringLiteral("G5"));
  QTest::keyClick(input, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return consoleLines(dialog).size() >= 4; }));
  EXPECT_EQ(consoleLines(dialog).at(3),
            QStringLiteral("!! error:20 (Unsupported or invalid G-code command)"));
  auto* log = dialog->findChild<QListWidget*>(QStringLiteral("consoleLog"));
  // Error lines are coloured red.
  EXPECT_EQ(log->item(3)->foreground().color(), QColor(0xc6, 0x28, 0x28));
  EXPECT_EQ(rig.received("G5"), 1);

  // A draft "$" is typed before walking the history. Up goes to the newest entry (G5) and then the
  // older one ($I); Down returns toward the draft and ends on the "$" as typed.
  QTest::keyClicks(input, QStringLiteral("$"));
  const struct {
    Qt::Key key;
    const char* shown;
  } walk[] = {{Qt::Key_Up, "G5"}, {Qt::Key_Up, "$I"}, {Qt::Key_Down, "G5"}, {Qt::Key_Down, "$"}};
  for (const auto& step : walk) {
    QTest::keyClick(input, step.key);
    EXPECT_EQ(input->text(), QString::fromLatin1(step.shown));
  }
}

TEST(DevicePageTest, AnArrowKeyTapStepsAndAHeldKeyJogsUntilItIsReleased) {
  DeviceScreenRig rig;
  ASSERT_TRUE(rig.connectSimulated());
  ControlDialog* dialog = openControls(rig);
  ASSERT_NE(dialog, nullptr);
  JogPad* pad = dialog->jogPad();
  pad->setFocus();

  QTest::keyPress(pad, Qt::Key_Right);
  QTest::keyRelease(pad, Qt::Key_Right);
  // A tap sends a single 1 mm relative jog at 6000 mm/min.
  ASSERT_TRUE(waitUntil([&] { return rig.received("$J=G91 X1 F6000") == 1; }));

  QTest::keyPress(pad, Qt::Key_Right);
  // Holding past kHoldDelay turns the press into a long jog.
  ASSERT_TRUE(rig.timers.fire(JogPad::kHoldDelay));  // held for half a second
  ASSERT_TRUE(waitUntil([&] { return rig.sim().state() == sim::SimGrblState::jog; }));
  // The long jog is an absolute move in machine coordinates to X400, the edge of the 400 mm area,
  // and ends only when cancelled.
  EXPECT_EQ(rig.received("$J=G53 G90 X400 F6000"), 1);
  ASSERT_TRUE(waitUntil([&] { return rig.sim().position().x > 5; }));
  QTest::keyRelease(pad, Qt::Key_Right);
  // The jog is cancelled: the machine stops short of the edge and reports Idle.
  ASSERT_TRUE(waitUntil([&] {
    const auto& s = rig.runtime->state().status;
    return rig.sim().state() == sim::SimGrblState::idle && s && s->state == GrblState::idle;
  }));
  // Released well before it reached the edge at 400.
  EXPECT_LT(rig.sim().position().x, 390);
  // After the cancel, a "G4P0" is sent once to wait for the machine to settle.
  ASSERT_TRUE(waitUntil([&] { return rig.received("G4P0") == 1; }));
  EXPECT_TRUE(rig.sim().violations().empty());
  // Let the cancel's "G4P0" be answered, which ends its wait.
  test::pumpEvents(std::chrono::milliseconds(300));
}

TEST(DevicePageTest, TheStepAndSpeedFieldsTakeOnlyValuesInTheirRange) {
  DeviceScreenRig rig;
  ASSERT_TRUE(rig.connectSimulated());
  rig.settings->setUnitSystem(UnitSystem::mmPerSec);
  ControlDialog* dialog = openControls(rig);
  ASSERT_NE(dialog, nullptr);
  auto* step = dialog->findChild<QComboBox*>(QStringLiteral("ctrlStep"));
  QLineEdit* stepField = step->lineEdit();
  stepField->setFocus();
  stepField->selectAll();
  QTest::keyClicks(stepField, QStringLiteral("2.5"));
  // The step is stored as it is typed, before Return is pressed.
  EXPECT_DOUBLE_EQ(rig.settings->state().jogPreview().manualStepMm, 2.5);  // taken as typed
  stepField->selectAll();
  // 0.005 is below the minimum of 0.01, so Return puts the field back to 2.5, keeps the setting,
  // and shows a notice.
  QTest::keyClicks(stepField, QStringLiteral("0.005"));
  QTest::keyClick(stepField, Qt::Key_Return);
  EXPECT_EQ(step->currentText(), QStringLiteral("2.5"));
  EXPECT_DOUBLE_EQ(rig.settings->state().jogPreview().manualStepMm, 2.5);
  ASSERT_FALSE(rig.notices.isEmpty());
  EXPECT_EQ(rig.notices.last(), QStringLiteral("Enter a value between 0.01 and 500"));

  auto* feed = dialog->findChild<QLineEdit*>(QStringLiteral("ctrlFeedField"));
  const JogPreviewDefaults jog = rig.settings->state().jogPreview();
  // The feed is shown in mm/s: 1000 mm/min / 60 = 16.67, shown as "16.7"; 10000 / 60 = 166.67,
  // shown as "166.7".
  rig.settings->setJogPreviewDefaults(jog.copyWith(1000.0));
  EXPECT_EQ(feed->text(), QStringLiteral("16.7"));
  rig.settings->setJogPreviewDefaults(jog.copyWith(10000.0));
  EXPECT_EQ(feed->text(), QStringLiteral("166.7"));
  feed->setFocus();
  feed->selectAll();
  // 200 mm/s is above 166.7, so the field goes back to 166.7 and the stored feed stays 10000.
  QTest::keyClicks(feed, QStringLiteral("200"));
  QTest::keyClick(feed, Qt::Key_Return);
  EXPECT_EQ(feed->text(), QStringLiteral("166.7"));
  EXPECT_EQ(rig.notices.last(), QStringLiteral("Enter a speed between 16.7 and 166.7 mm/s"));
  EXPECT_DOUBLE_EQ(rig.settings->state().jogPreview().feedMmPerMin, 10000.0);
  feed->selectAll();
  // 50 mm/s is accepted and stored as 50 × 60 = 3000 mm/min.
  QTest::keyClicks(feed, QStringLiteral("50"));
  QTest::keyClick(feed, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(rig.settings->state().jogPreview().feedMmPerMin, 3000.0);
}

TEST(DevicePageTest, HomingRunsInItsDialogAndAMissingAnswerEndsInTheErrorAlert) {
  sim::SimConfig config;
  config.homingRequired = true;
  DeviceScreenRig rig(config);
  ASSERT_TRUE(rig.connectSimulated());
  auto* homing = rig.find<QPushButton>(QStringLiteral("deviceHoming"));
  ASSERT_TRUE(homing->isEnabled());

  QTest::mouseClick(homing, Qt::LeftButton);
  auto* dialog = rig.page->findChild<HomingDialog*>();
  ASSERT_NE(dialog, nullptr);
  // Escape does not close the homing dialog; it closes by itself once the machine answers.
  QTest::keyClick(dialog, Qt::Key_Escape);  // cannot be dismissed
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_TRUE(waitUntil([&] { return rig.page->findChild<HomingDialog*>() == nullptr; }));
  EXPECT_EQ(rig.received("$H"), 1);
  EXPECT_EQ(rig.page->findChild<QMessageBox*>(QStringLiteral("homingErrorAlert")), nullptr);

  // No answer within the minute: the dialog closes and says so.
  QTest::mouseClick(homing, Qt::LeftButton);
  // The second run's timeout is fired by hand instead of waiting the full minute.
  ASSERT_TRUE(rig.timers.running(HomingDialog::kTimeout));
  rig.timers.fire(HomingDialog::kTimeout);
  auto* alert = rig.page->findChild<QMessageBox*>(QStringLiteral("homingErrorAlert"));
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->text(), QStringLiteral("Homing error. Please check your device."));
  // The late answer still arrives and ends the wait quietly.
  ASSERT_TRUE(
      waitUntil([&] { return rig.received("$H") == 2 && rig.sim().state() == sim::SimGrblState::idle; }));
  // The late answer is logged and the status returns to idle without a second alert. The extra
  // pumping lets the remaining events settle before the rig is destroyed.
  ASSERT_TRUE(waitUntil([&] {
    return rig.log(QStringLiteral("[归位]")).size() >= 2 && rig.runtime->state().status &&
           rig.runtime->state().status->state == GrblState::idle;
  }));
  test::pumpEvents(std::chrono::milliseconds(200));
}

TEST(DevicePageTest, TheSettingsEditorWritesValidChangesAndRefusesOthersBeforeSending) {
  DeviceScreenRig rig;
  ASSERT_TRUE(rig.connectSimulated());
  QTest::mouseClick(rig.find<QPushButton>(QStringLiteral("deviceGrblConfig")), Qt::LeftButton);
  auto* dialog = rig.page->findChild<GrblConfigDialog*>();
  ASSERT_NE(dialog, nullptr);
  // The editor fills its fields asynchronously; field 130 appearing means the configuration has
  // been read.
  ASSERT_TRUE(waitUntil(
      [&] { return dialog->findChild<QLineEdit*>(QStringLiteral("grblCfgValue_130")) != nullptr; }));
  auto* write = dialog->findChild<QPushButton*>(QStringLiteral("grblCfgWrite"));
  // Write stays disabled until some value differs from the one read.
  EXPECT_FALSE(write->isEnabled());  // nothing changed yet

  const auto type = [&](int number, const QString& text) {
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("grblCfgValue_%1").arg(number));
    field->selectAll();
    QTest::keyClicks(field, text);
  };
  // Only an invalid value: refused, nothing at all reaches the machine.
  const int linesBefore = static_cast<int>(rig.sim().receivedLines().size());
  type(131, QStringLiteral("abc"));
  ASSERT_TRUE(write->isEnabled());
  QTest::mouseClick(write, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }));
  auto* error = dialog->findChild<QLabel*>(QStringLiteral("grblCfgError"));
  // The refused entry is named with its number and the text as typed.
  EXPECT_EQ(error->text(), QStringLiteral("Write failed: $131: abc"));
  for (qsizetype i = linesBefore; i < rig.sim().receivedLines().size(); ++i)
    EXPECT_FALSE(rig.sim().receivedLines().at(i).startsWith("$131"))
        << rig.sim().receivedLines().at(i).toStdString();

  // A valid and an invalid change: only the valid one is written, and it reads back.
  type(130, QStringLiteral("300"));
  type(131, QStringLiteral("4x"));
  QTest::mouseClick(write, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }));
  EXPECT_EQ(rig.received("$130=300"), 1);
  EXPECT_EQ(error->text(), QStringLiteral("Write failed: $131: 4x"));
  // Reading back shows 130 changed to 300 and 131 left at its earlier value of 400.
  const GrblConfig config = test::runTask(rig.runtime->readConfig());
  EXPECT_EQ(config[130]->numValue(), 300);
  EXPECT_EQ(config[131]->numValue(), 400);
  EXPECT_FALSE(rig.log(QStringLiteral("[配置] 部分写入失败: $131: 4x")).isEmpty());
}

TEST(DevicePageTest, DisconnectingAsksFirstWhileAJobRunsAndThenStopsTheMachine) {
  sim::SimConfig config;
  DeviceScreenRig rig(config);
  ASSERT_TRUE(rig.connectSimulated());
  auto* disconnect = rig.find<QPushButton>(QStringLiteral("deviceDisconnect"));
  QString program = QStringLiteral("G90\nM4 S300\n");
  // Forty long moves at F600 keep the job running throughout the test.
  for (int i = 0; i < 20; ++i) program += QStringLiteral("G1 X%1 Y10 F600\nG1 X0 Y20 F600\n").arg(100 + i);
  program += QStringLiteral("M5\n");
  rig.runtime->startStream(program);
  ASSERT_TRUE(waitUntil(
      [&] { return rig.runtime->state().status && rig.runtime->state().status->state == GrblState::run; }));
  // While it runs, homing and the settings are out of reach.
  EXPECT_FALSE(rig.find<QPushButton>(QStringLiteral("deviceHoming"))->isEnabled());
  EXPECT_FALSE(rig.find<QPushButton>(QStringLiteral("deviceGrblConfig"))->isEnabled());

  // Answering no asks exactly once and leaves both the link and the stream untouched.
  rig.confirmAnswer = false;
  QTest::mouseClick(disconnect, Qt::LeftButton);
  ASSERT_EQ(rig.questions.size(), 1);
  test::pumpEvents(std::chrono::milliseconds(50));
  EXPECT_EQ(rig.connection->state().phase, ConnectionPhase::connected);
  EXPECT_TRUE(rig.runtime->state().streaming);

  // Holding a strong reference keeps the simulated engraver alive after the disconnect, so its
  // simulation can still be advanced.
  const auto kept = rig.simulated.lock();
  rig.confirmAnswer = true;
  QTest::mouseClick(disconnect, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return rig.connection->state().phase == ConnectionPhase::idle; }));
  EXPECT_EQ(rig.questions.size(), 2);
  // Held and reset before the link went: the machine stands still with the beam off.
  kept->sim().advance(std::chrono::seconds(2));
  const sim::SimPoint stopped = kept->sim().position();
  kept->sim().advance(std::chrono::seconds(2));
  EXPECT_EQ(kept->sim().position().x, stopped.x);
  EXPECT_NE(kept->sim().state(), sim::SimGrblState::run);
  EXPECT_TRUE(rig.find<QPushButton>(QStringLiteral("deviceConnectSimulated"))->isVisible());
}

TEST(DevicePageTest, DisconnectingAnIdleMachineAsksNothingAndOffersTheChoiceAgain) {
  DeviceScreenRig rig;
  ASSERT_TRUE(rig.connectSimulated());
  QTest::mouseClick(rig.find<QPushButton>(QStringLiteral("deviceDisconnect")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return rig.connection->state().phase == ConnectionPhase::idle; }));
  EXPECT_TRUE(rig.questions.isEmpty());
  EXPECT_FALSE(rig.runtime->state().attached);
  // With nothing left holding it, the simulated engraver is gone after the disconnect.
  EXPECT_TRUE(rig.simulated.expired());
  EXPECT_TRUE(rig.find<QPushButton>(QStringLiteral("deviceConnectSimulated"))->isVisible());
}

}  // namespace
}  // namespace orbel
