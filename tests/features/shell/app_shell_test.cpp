// The shell through its real widgets, on the real holders; the device end to end against the
// engraver simulator on a pseudo-terminal.
#include "features/shell/app_shell.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "core/ui/appearance_controller.h"
#include "core/ui/notice_bar.h"
#include "features/shell/connection_indicator.h"
#include "features/shell/navigation_bar.h"
#include "features/shell/shell_test_rig.h"
#include "l10n/app_localizations.h"
#include "sim_pty_host.h"
#include "support/engraver_sim_process.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

// Time that never passes: a connection attempt stays in its first wait.
class FrozenTimer : public DeviceTimer {
 public:
  // Returns an empty handle and never runs the callback, so any wait or retry a connection attempt
  // schedules never fires.
  ListenerHandle after(std::chrono::milliseconds, std::function<void()>) override { return {}; }
  // The clock stays at zero, so no elapsed-time check can ever pass.
  std::chrono::milliseconds now() const override { return 0ms; }
};

// Finds a navigation button by object name, or null. Each test's clicks depend on the names that
// the rail and the bottom bar give their buttons.
QToolButton* navButton(AppShell& shell, const char* name) {
  return shell.findChild<QToolButton*>(QString::fromLatin1(name));
}

// Each test builds its own ShellRig and shell, so holders and settings never carry over from one
// test to the next.
class AppShellTest : public ::testing::Test {
 protected:
  // Shows the shell at the given width and 800 high, then waits until it is the active window so
  // that keys sent to it reach its shortcuts. A failed wait is recorded, but the shell is still
  // returned.
  std::unique_ptr<AppShell> makeShell(ShellRig& rig, int width = 1280) {
    auto shell = std::make_unique<AppShell>(rig.holders);
    shell->resize(width, 800);
    shell->show();
    shell->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    return shell;
  }
};

TEST_F(AppShellTest, PagesSwitchFromRailKeysAndIndicatorAndStayTheSameWidgets) {
  ShellRig rig;
  auto shell = makeShell(rig);
  // The four page widgets are captured before any switching, so the last loop can compare the
  // widgets themselves and not just the index.
  const std::array<QWidget*, 4> pages = {shell->page(0), shell->page(1), shell->page(2), shell->page(3)};
  EXPECT_EQ(shell->currentPage(), AppShell::homePage);

  QTest::mouseClick(navButton(*shell, "NavRail_settings"), Qt::LeftButton);
  EXPECT_EQ(shell->currentPage(), AppShell::settingsPage);
  EXPECT_TRUE(pages[AppShell::settingsPage]->isVisible());
  EXPECT_FALSE(pages[AppShell::homePage]->isVisible());

  // Ctrl+4 selects the fourth page, About, and the rail checks its About button to match.
  QTest::keyClick(shell.get(), Qt::Key_4, Qt::ControlModifier);
  EXPECT_EQ(shell->currentPage(), AppShell::aboutPage);
  EXPECT_TRUE(navButton(*shell, "NavRail_about")->isChecked());

  // Clicking the connection indicator opens the Device page.
  QTest::mouseClick(shell->indicator(), Qt::LeftButton);
  EXPECT_EQ(shell->currentPage(), AppShell::devicePage);

  // Every page is still the widget it was: switching keeps what each page holds.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(shell->page(i), pages[static_cast<std::size_t>(i)]);
}

TEST_F(AppShellTest, NavigationFollowsTheWindowWidth) {
  ShellRig rig;
  auto shell = makeShell(rig);
  auto* rail = shell->findChild<NavigationBar*>(QStringLiteral("NavigationRail"));
  auto* bottom = shell->findChild<NavigationBar*>(QStringLiteral("NavigationBottomBar"));
  struct Row {
    int width;
    bool railShown;
    bool bottomShown;
    Qt::ToolButtonStyle railStyle;
  };
  // The rows cross each threshold. At 1080 and above the rail shows text beside its icons, from
  // 720 to 1079 it shows icons only, and below 720 the bottom bar takes over. The last row widens
  // the window again to check that the extended rail comes back.
  for (const Row& row :
       {Row{1280, true, false, Qt::ToolButtonTextBesideIcon},
        Row{1080, true, false, Qt::ToolButtonTextBesideIcon}, Row{1079, true, false, Qt::ToolButtonIconOnly},
        Row{720, true, false, Qt::ToolButtonIconOnly}, Row{719, false, true, Qt::ToolButtonIconOnly},
        Row{1200, true, false, Qt::ToolButtonTextBesideIcon}}) {
    shell->resize(row.width, 700);
    // Processing events lets the resize and the layout switch happen before the visibility checks
    // run.
    QCoreApplication::processEvents();
    EXPECT_EQ(rail->isVisible(), row.railShown) << row.width;
    EXPECT_EQ(bottom->isVisible(), row.bottomShown) << row.width;
    // The style is checked only when the rail is shown, because a hidden rail's style is not part
    // of the rule.
    if (row.railShown) EXPECT_EQ(rail->button(0)->toolButtonStyle(), row.railStyle) << row.width;
    // The indicator lives on the rail.
    EXPECT_EQ(shell->indicator()->isVisible(), row.railShown) << row.width;
  }
  // The bottom bar selects pages too, and the rail follows.
  shell->resize(600, 700);
  QCoreApplication::processEvents();
  // Clicking a button on the bottom bar also updates which rail button is checked, because both
  // bars follow the same current page.
  QTest::mouseClick(navButton(*shell, "NavBottom_device"), Qt::LeftButton);
  EXPECT_EQ(shell->currentPage(), AppShell::devicePage);
  EXPECT_TRUE(navButton(*shell, "NavRail_device")->isChecked());
}

TEST_F(AppShellTest, BackGoesHomeFirstThenLeaves) {
  ShellRig rig;
  auto shell = makeShell(rig);
  QSignalSpy leave(shell.get(), &AppShell::leaveRequested);
  shell->selectPage(AppShell::aboutPage);
  // The first Back, from a page other than Home, goes to Home without asking to leave. Only Back
  // on Home emits leaveRequested.
  QTest::keySequence(shell.get(), QKeySequence::Back);
  EXPECT_EQ(shell->currentPage(), AppShell::homePage);
  EXPECT_EQ(leave.count(), 0);
  QTest::keySequence(shell.get(), QKeySequence::Back);
  EXPECT_EQ(leave.count(), 1);
  // The mouse's back button is the same action.
  shell->selectPage(AppShell::settingsPage);
  // The mouse back button returns to Home the same way that the Back key does.
  QTest::mouseClick(shell.get(), Qt::BackButton);
  EXPECT_EQ(shell->currentPage(), AppShell::homePage);
}

TEST_F(AppShellTest, IndicatorShowsConnectingAndFailedPhases) {
  // The frozen timer keeps the attempt in its connecting phase, so the spinner and the connecting
  // tooltip can be seen.
  ShellRig rig(std::make_shared<FrozenTimer>());
  auto shell = makeShell(rig);
  ConnectionIndicator* indicator = shell->indicator();
  EXPECT_EQ(indicator->tint(), IndicatorTint::idle);
  EXPECT_EQ(indicator->toolTip(), QStringLiteral("No device connected (tap to open the Device page)"));

  // A terminal nobody answers on: the attempt waits for its reply.
  int master = -1;
  int slave = -1;
  char name[256] = {};
  // openpty gives a terminal whose other end is never read, so the connect stays waiting for a
  // reply.
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  // Started detached, because under frozen time this connect never completes and waiting on it
  // would block the test.
  runDetached(rig.connection().connectUsb(QString::fromLocal8Bit(name)));
  ASSERT_TRUE(waitUntil([&] { return indicator->phase() == ConnectionPhase::connecting; }));
  EXPECT_EQ(indicator->tint(), IndicatorTint::connecting);
  EXPECT_TRUE(indicator->spinning());
  EXPECT_EQ(indicator->toolTip(), QStringLiteral("Connecting... (tap to open the Device page)"));
  // Disconnecting ends the pending attempt before both ends of the terminal are closed.
  runTask(rig.connection().disconnect());
  ::close(slave);
  ::close(master);

  // This port path does not exist, so the attempt fails and the task returns. The indicator then
  // shows the error phase.
  runTask(rig.connection().connectUsb(QStringLiteral("/dev/orbel-test-no-such-port")));
  ASSERT_TRUE(waitUntil([&] { return indicator->phase() == ConnectionPhase::error; }));
  EXPECT_EQ(indicator->tint(), IndicatorTint::failed);
  EXPECT_FALSE(indicator->spinning());
  // A failed attempt leaves the runtime detached.
  EXPECT_FALSE(rig.runtime().state().attached);
}

TEST_F(AppShellTest, ConnectedThenLostLinkOnTheSimulatedEngraver) {
  ShellRig rig;
  auto shell = makeShell(rig);
  shell->selectPage(AppShell::aboutPage);
  EngraverSimProcess sim;
  // The simulator runs with a time scale of 0. An empty result means it did not start, and its
  // stderr is printed with the failure.
  ASSERT_FALSE(sim.start({"--time-scale", "0"}).isEmpty()) << sim.standardError().toStdString();
  // Started detached, and the test then waits on the connection phase instead of on the task.
  runDetached(rig.connection().connectUsb(sim.linkPath()));

  // Connected: Home, the notice, the runtime on the session (it reads the machine's status).
  ASSERT_TRUE(waitUntil([&] { return rig.connection().state().phase == ConnectionPhase::connected; }));
  EXPECT_EQ(shell->indicator()->tint(), IndicatorTint::connected);
  // Connecting switches the shell from About back to Home and posts a notice.
  EXPECT_EQ(shell->currentPage(), AppShell::homePage);
  EXPECT_EQ(shell->notices().text(), QStringLiteral("Device connected"));
  ASSERT_TRUE(
      waitUntil([&] { return rig.runtime().state().attached && rig.runtime().state().status.has_value(); }));

  // The cable is pulled: the runtime lets go and the user is asked.
  sim.kill();
  // Killing the simulator drops the link, and the shell then opens the disconnect dialog.
  ASSERT_TRUE(waitUntil([] { return openDialog(QStringLiteral("DisconnectDialog")) != nullptr; }));
  EXPECT_EQ(shell->indicator()->tint(), IndicatorTint::lost);
  EXPECT_FALSE(rig.runtime().state().attached);
  EXPECT_EQ(rig.connection().session(), nullptr);

  // "Reconnect now" connects again to the same port.
  ASSERT_FALSE(sim.restart().isEmpty());
  // The simulator was restarted first, so the reconnect reaches the same link path.
  openDialog(QStringLiteral("DisconnectDialog"))
      ->findChild<QPushButton*>(QStringLiteral("Choice_reconnect"))
      ->click();
  ASSERT_TRUE(waitUntil([&] { return rig.connection().state().phase == ConnectionPhase::connected; }));
  ASSERT_TRUE(waitUntil([&] { return rig.runtime().state().attached; }));
  // A successful reconnect closes the dialog.
  EXPECT_EQ(openDialog(QStringLiteral("DisconnectDialog")), nullptr);

  // "Not now" leaves it disconnected.
  sim.kill();
  ASSERT_TRUE(waitUntil([] { return openDialog(QStringLiteral("DisconnectDialog")) != nullptr; }));
  openDialog(QStringLiteral("DisconnectDialog"))
      ->findChild<QPushButton*>(QStringLiteral("Choice_stay"))
      ->click();
  // Nothing signals that staying disconnected has finished, so events are pumped for 100 ms before
  // the state is checked.
  pumpEvents(100ms);
  EXPECT_EQ(rig.connection().state().phase, ConnectionPhase::disconnected);
  EXPECT_EQ(openDialog(QStringLiteral("DisconnectDialog")), nullptr);
}

TEST_F(AppShellTest, AutomaticCheckPromptsOnceAndSkipIsRemembered) {
  ShellRig rig;
  // A single release entry. The rig wraps it under its platform key.
  rig.updateScript->entries = QStringLiteral(
      R"([{"enable": true, "type": "release_0", "version": "7.3.0", "website": "https://ruva/7.3.0"}])");
  auto shell = makeShell(rig);
  // check(true) is the automatic check, the one that prompts at most once per version.
  runTask(rig.updates().check(true));
  ASSERT_TRUE(waitUntil([] { return openDialog(QStringLiteral("UpdatePromptDialog")) != nullptr; }));
  // Once the dialog is up, the prompt is no longer pending, so showing it does not leave a second
  // prompt queued.
  EXPECT_FALSE(rig.updates().state().promptPending());
  openDialog(QStringLiteral("UpdatePromptDialog"))
      ->findChild<QPushButton*>(QStringLiteral("Choice_skip"))
      ->click();
  // Choosing Skip stores the skipped version in settings, in the form that the update holder
  // builds.
  EXPECT_EQ(rig.settings->state().ignoredAppUpdate(), QStringLiteral("app=200:v7.3.0"));

  // The next automatic check finds the same version and asks nothing.
  runTask(rig.updates().check(true));
  // The second check completes. Pumping for 50 ms gives any late dialog time to appear before its
  // absence is asserted.
  pumpEvents(50ms);
  EXPECT_EQ(openDialog(QStringLiteral("UpdatePromptDialog")), nullptr);
}

TEST_F(AppShellTest, QuittingAsksOnlyWhileAJobStreamsAndStopsItWhenConfirmed) {
  ShellRig rig;
  auto shell = makeShell(rig);
  // An idle shell closes without asking.
  EXPECT_TRUE(shell->confirmClose());  // idle: no question

  // SimPtyHost serves the simulator behind a pseudo-terminal, and withSim lets the test read the
  // simulator's state.
  sim::SimPtyHost engraver;
  const QString port = engraver.open();
  ASSERT_FALSE(port.isEmpty());
  runDetached(rig.connection().connectUsb(port));
  ASSERT_TRUE(
      waitUntil([&] { return rig.runtime().state().attached && rig.runtime().state().status.has_value(); }));
  // A slow cut at full power: minutes of motion.
  rig.runtime().startStream(QStringLiteral("G90\nM4 S1000\nG1 X300 Y0 F60\nG1 X300 Y300\nM5\n"));
  // Waits until the simulator is running, so the quit question is asked while a job really
  // streams.
  ASSERT_TRUE(waitUntil([&] {
    return engraver.withSim([](sim::EngraverSim& s) { return s.state() == sim::SimGrblState::run; });
  }));

  // The answer is set up before confirmClose, because confirmClose blocks inside the modal dialog.
  // The poll clicks from within that dialog's event loop.
  answerModal(QStringLiteral("QuitDialog"), QStringLiteral("Choice_stay"));
  // Choosing to stay makes confirmClose return false and leaves the stream running.
  EXPECT_FALSE(shell->confirmClose());
  EXPECT_TRUE(rig.runtime().state().streaming);

  answerModal(QStringLiteral("QuitDialog"), QStringLiteral("Choice_quit"));
  // Confirming the quit stops the stream before confirmClose returns true.
  EXPECT_TRUE(shell->confirmClose());
  EXPECT_FALSE(rig.runtime().state().streaming);
  // The machine was stopped before the program goes.
  ASSERT_TRUE(waitUntil([&] {
    return engraver.withSim([](sim::EngraverSim& s) { return s.state() != sim::SimGrblState::run; });
  }));
}

TEST_F(AppShellTest, LanguageSwitchRetranslatesAtOnceAndArabicMirrors) {
  ShellRig rig;
  auto shell = makeShell(rig);
  // The appearance controller is built on the rig's settings before any locale change. The checks
  // below expect the shell to be retranslated and mirrored after each setLocale.
  AppearanceController appearance(*rig.settings, nullptr);
  auto* home = navButton(*shell, "NavRail_home");
  auto* rail = shell->findChild<NavigationBar*>(QStringLiteral("NavigationRail"));
  auto* pages = shell->findChild<QStackedWidget*>(QStringLiteral("ShellPages"));

  rig.settings->setLocale(QStringLiteral("de"));
  ASSERT_TRUE(
      waitUntil([&] { return home->text() == lookupAppLocalizations(QStringLiteral("de")).navHome(); }));
  // In a left-to-right layout the rail sits to the left of the pages.
  EXPECT_LT(rail->x(), pages->x());

  rig.settings->setLocale(QStringLiteral("ar"));
  ASSERT_TRUE(
      waitUntil([&] { return home->text() == lookupAppLocalizations(QStringLiteral("ar")).navHome(); }));
  EXPECT_EQ(shell->layoutDirection(), Qt::RightToLeft);
  // The mirrored position is waited for separately, because the direction changes before the
  // widgets are laid out again.
  ASSERT_TRUE(waitUntil([&] { return rail->x() > pages->x(); }));

  rig.settings->setLocale(QStringLiteral("en"));
  ASSERT_TRUE(waitUntil([&] { return home->text() == QStringLiteral("Home"); }));
  // Switching back to English restores the left-to-right direction.
  EXPECT_EQ(shell->layoutDirection(), Qt::LeftToRight);
}

}  // namespace
}  // namespace orbel::test
