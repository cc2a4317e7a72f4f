// The firmware screens on the real holders: the connection holder over the serial transport to
// the simulator on pseudo-terminals, the firmware holder with the catalogue and images from a
// loopback HTTP server, and the shell's prompt reaction over a window. The tests press the
// screens' own buttons and check what reached the board.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "connection/device/flow_plan_session.h"
#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "core/settings/settings_cubit.h"
#include "core/settings/settings_store.h"
#include "core/ui/version_transition.h"
#include "features/device/connection_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/firmware/board_comeback_rig.h"
#include "features/firmware/firmware_card.h"
#include "features/firmware/firmware_catalogue_server.h"
#include "features/firmware/firmware_cubit.h"
#include "features/firmware/firmware_dialog.h"
#include "features/firmware/firmware_prompt_dialog.h"
#include "features/firmware/firmware_prompt_presenter.h"
#include "features/firmware/firmware_repository.h"
#include "l10n/catalogue_installer.h"
#include "support/test_support.h"

namespace orbel::test {
namespace {

using namespace std::chrono_literals;

// Returns the first visible top-level widget with that object name whose type is T, or null.
// Hidden windows are skipped, so a dialog that has closed is not found again.
template <typename T>
T* shownWindow(const char* name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->objectName() == QLatin1String(name)) {
      if (auto* typed = qobject_cast<T*>(widget)) return typed;
    }
  }
  return nullptr;
}

// Polls shownWindow until the window appears or the timeout passes. On timeout it returns null and
// leaves the report to the caller's ASSERT.
template <typename T>
T* waitShown(const char* name, std::chrono::milliseconds timeout = 10s) {
  T* found = nullptr;
  waitUntil([&] { return (found = shownWindow<T>(name)) != nullptr; }, timeout);
  return found;
}

// Returns null when the parent is null, so a lookup in a window that never appeared yields null
// instead of dereferencing it.
template <typename T = QPushButton>
T* child(QWidget* in, const char* name) {
  return in == nullptr ? nullptr : in->findChild<T*>(QLatin1String(name));
}

// When no such label exists, returns a marker naming it, so a wrong object name shows up in the
// failed comparison.
QString text(QWidget* in, const char* name) {
  QLabel* label = child<QLabel>(in, name);
  return label == nullptr ? QStringLiteral("<missing %1>").arg(QLatin1String(name)) : label->text();
}

// A visible, enabled button of that name, clicked.
bool click(QWidget* in, const char* name) {
  // A hidden or disabled button is not clicked and gives false, which lets tests assert that an
  // action is unavailable.
  QPushButton* button = child(in, name);
  if (button == nullptr || !button->isVisible() || !button->isEnabled()) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

// `wanted` appears in `seen` in this order, other entries between them allowed.
bool inOrder(const QStringList& seen, const QStringList& wanted) {
  // at counts how many of wanted have been matched in order. For seen {a, x, b}, wanted {a, b}
  // reaches 2 and passes; wanted {b, a} stops at 1 because no a follows the b.
  qsizetype at = 0;
  for (const QString& s : seen) {
    if (at < wanted.size() && s == wanted[at]) ++at;
  }
  return at == wanted.size();
}

class FirmwareScreensTest : public ::testing::Test {
 protected:
  // Order matters here. The English catalogue comes before any widget text, the logger before the
  // holders write to it, the settings before the holders that read them, and a shown parent window
  // before screens open over it.
  void SetUp() override {
    CatalogueInstaller::install(QStringLiteral("en"));
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logDir.path());
    openSettings();
    window = std::make_unique<QWidget>();
    window->resize(1000, 700);
    window->show();
  }
  void TearDown() override {
    window.reset();  // every screen over it goes with it
    rig.reset();
    // The firmware holder is built on the connection holder, and the runtime is attached to its
    // session, so both are closed or detached before the connection is closed.
    if (firmware) runTask(firmware->close());
    runtime.detach();
    if (connection) runTask(connection->close());
    AppLogger::instance().resetForTesting();
  }

  void openSettings() {
    // settings is released before store is replaced, since the SettingsCubit was given the store
    // by reference. A later call reads the saved file back, as a new run of the program would.
    settings.reset();
    store = runTask(SettingsStore::openAt(settingsDir.filePath(QStringLiteral("settings.json"))));
    settings = std::make_unique<SettingsCubit>(store->latest(), *store);
  }

  // The holders of one run of the program, with the shell's prompt reaction and a firmware card.
  void makeHolders(sim::SimPtyHost& board, Comeback comeback = Comeback::newTerminal) {
    // The rig supplies the port list the connection holder uses, and is given the comeback mode
    // that governs how the board reappears after a reset.
    rig = std::make_unique<BoardComebackRig>(board, comeback);
    ConnectionCubit::Options options;
    options.listPorts = [this] { return rig->ports; };
    options.profileCache = &cache;
    connection = std::make_unique<ConnectionCubit>(std::move(options));
    FirmwareCubit::Options firmwareOptions;
    // The repository reads its catalogue from the loopback server at kCataloguePath, whose
    // contents each test sets with serveCatalogue.
    firmwareOptions.repository =
        std::make_shared<FirmwareRepository>(server.url(kCataloguePath), LoopbackHttpServer::client());
    firmwareOptions.timer = std::make_shared<ScaledDeviceTimer>();
    firmwareOptions.appChannel = QStringLiteral("release");
    firmwareOptions.appChannelDisplay = QStringLiteral("7.0.1");
    firmware = std::make_unique<FirmwareCubit>(*connection, runtime, *settings, firmwareOptions);
    // presenter and card are parented to window, so Qt deletes them with it. endRun deletes them
    // earlier to end a run while the window stays.
    presenter = new FirmwarePromptPresenter(*firmware, *settings, window.get());
    card = new FirmwareCard(*firmware, *settings, window.get());
    card->show();
  }

  // Ends this run of the program: screens first, then the holders, the settings written out.
  void endRun() {
    delete card;
    delete presenter;
    runTask(firmware->close());
    firmware.reset();
    runtime.detach();
    runTask(connection->disconnect());
    runTask(connection->close());
    connection.reset();
    rig.reset();
    // Writes the settings out so the next openSettings reads what this run stored, such as an
    // ignored update.
    runTask(settings->flush());
  }

  // Connects, attaches the runtime as the shell does, and waits for the automatic check.
  void connect() {
    runTask(connection->connectUsb(rig->ports.front()), 20s);
    ASSERT_EQ(connection->state().phase, ConnectionPhase::connected);
    runtime.attach(connection->session().get());
    // The automatic check may end either way. Tests that need an offer assert that themselves.
    ASSERT_TRUE(waitUntil([&] {
      const FirmwareCheckPhase phase = firmware->state().checkPhase;
      return phase == FirmwareCheckPhase::done || phase == FirmwareCheckPhase::failed;
    }));
  }

  // The update prompt raised on connection, answered with "Update now": the firmware dialog.
  FirmwareDialog* updateFromPrompt() {
    // Returns null if no prompt appears or its Update now button cannot be clicked, so callers
    // need only ASSERT_NE on the result.
    auto* prompt = waitShown<FirmwarePromptDialog>("FirmwarePromptDialog");
    if (prompt == nullptr || !click(prompt, "FirmwarePromptUpdateNow")) return nullptr;
    return shownWindow<FirmwareDialog>("FirmwareDialog");
  }

  // Reads the simulator's flash counters inside withSim. Comparing them with a default Counts
  // shows nothing was erased or written.
  sim::FlashDevice::Counts flashCounts(sim::SimPtyHost& board) {
    return board.withSim([](sim::EngraverSim& s) { return s.flash().counts(); });
  }

  QTemporaryDir logDir;
  QTemporaryDir settingsDir;
  QTemporaryDir cacheDir;
  // A fixture member, so the same profile cache directory serves both runs of a test.
  GrblProfileCache cache{[this] { return cacheDir.path(); }};
  LoopbackHttpServer server;
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsCubit> settings;
  // A plain member that outlives every run. Each run attaches it to the new session, and endRun
  // and TearDown detach it.
  GrblRuntimeCubit runtime;
  std::unique_ptr<ConnectionCubit> connection;
  std::unique_ptr<FirmwareCubit> firmware;
  std::unique_ptr<BoardComebackRig> rig;
  std::unique_ptr<QWidget> window;
  FirmwarePromptPresenter* presenter = nullptr;
  FirmwareCard* card = nullptr;
};

TEST_F(FirmwareScreensTest, UpdateFromThePromptShowsEveryStageAndEndsOnTheNewBundle) {
  sim::SimPtyHost board(ownBoard());  // release 0 of v3.1.0
  // The fixture carries the catalogue bundle and its jobs, each job being an image with its bin
  // entry. The end of the test compares each job's image with the simulator's flash.
  BundleFixture f = releaseBundle({3, 2, 0});
  f.bundle.releaseNote = QStringLiteral("Faster raster engraving.");
  serveCatalogue(server, {f});
  makeHolders(board);
  connect();

  auto* prompt = waitShown<FirmwarePromptDialog>("FirmwarePromptDialog");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->kind(), FirmwarePromptKind::update);
  EXPECT_FALSE(firmware->state().promptPending);  // the shell consumed it
  EXPECT_EQ(text(prompt, "FirmwarePromptTitle"), QStringLiteral("Firmware update available"));
  auto* versions = child<VersionTransition>(prompt, "FirmwarePromptVersions");
  ASSERT_NE(versions, nullptr);
  EXPECT_EQ(versions->newVersionLabel()->text(), QStringLiteral("New version: v3.2.0"));
  EXPECT_EQ(versions->currentVersionLabel()->text(), QStringLiteral("Current version: v3.1.0"));
  EXPECT_EQ(text(prompt, "FirmwarePromptReleaseNote"), QStringLiteral("Faster raster engraving."));
  EXPECT_EQ(text(card, "FirmwareCardVersion"), QStringLiteral("v3.1.0 → v3.2.0"));
  EXPECT_TRUE(child<QLabel>(card, "FirmwareCardBadge")->isVisible());

  settings->setFirmwareEraseEeprom(true);  // left over from an earlier flash: never carried over
  ASSERT_TRUE(click(prompt, "FirmwarePromptUpdateNow"));
  auto* dialog = shownWindow<FirmwareDialog>("FirmwareDialog");
  ASSERT_NE(dialog, nullptr);
  // Opening the dialog from the prompt must have cleared the erase-EEPROM setting set just before.
  EXPECT_FALSE(settings->state().firmwareEraseEeprom());
  EXPECT_EQ(dialog->width(), FirmwareDialog::kWidth);

  QStringList steps;
  std::vector<int> percents;
  bool closeShownWhileFlashing = false;
  // Samples the dialog on every state change during the flash. steps keeps each new step text
  // once, percents records the shown percentage with its "%" chopped off, and any sighting of the
  // close button is noted.
  ListenerHandle watch = firmware->listen([&](const FirmwareState& s) {
    if (!s.updating) return;
    const QString step = text(dialog, "FirmwareStepText");
    if (steps.isEmpty() || steps.back() != step) steps << step;
    percents.push_back(text(dialog, "FirmwarePercent").chopped(1).toInt());
    closeShownWhileFlashing |= child<QToolButton>(dialog, "FirmwareDialogClose")->isVisible();
  });
  // The flash cannot be left: neither Escape nor closing the window ends the dialog.
  ASSERT_TRUE(waitUntil([&] { return firmware->state().writeSent > 0; }, 30s));
  EXPECT_TRUE(child(card, "FirmwareCardViewProgress")->isVisible());
  EXPECT_FALSE(child(card, "FirmwareCardCheck")->isEnabled());
  // Both attempts to leave come after writeSent is above zero, so the flash is known to be under
  // way.
  QTest::keyClick(dialog, Qt::Key_Escape);
  dialog->close();
  EXPECT_TRUE(dialog->isVisible());

  ASSERT_TRUE(waitUntil([&] { return !firmware->state().updating; }, 90s));
  ASSERT_TRUE(firmware->state().succeeded) << firmware->state().failure.value_or("").toStdString();
  // Two images: both are downloaded first, then each is switched, erased and written in turn, with
  // a restart and reconnect between them, followed by a single verify, the package info write and
  // finishing.
  EXPECT_TRUE(inOrder(
      steps,
      {"Downloading firmware (1/2)…", "Downloading firmware (2/2)…", "Entering upgrade mode…  (1/2)",
       "Erasing firmware area…  (1/2)", "Writing firmware…  (1/2)", "Waiting for the device to restart…",
       "Reconnecting to the device…", "Entering upgrade mode…  (2/2)", "Erasing firmware area…  (2/2)",
       "Writing firmware…  (2/2)", "Verifying firmware…", "Writing firmware package info…", "Finishing up…"}))
      << steps.join(" | ").toStdString();
  // Percentages never go back, and the last one sampled is 100.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  EXPECT_FALSE(closeShownWhileFlashing);

  EXPECT_EQ(text(dialog, "FirmwareDoneText"), QStringLiteral("Firmware update complete"));
  EXPECT_TRUE(child<QToolButton>(dialog, "FirmwareDialogClose")->isVisible());
  // The holder checks again after the flash: the board reports the new bundle.
  ASSERT_TRUE(waitUntil([&] { return firmware->state().checkPhase == FirmwareCheckPhase::done; }, 20s));
  auto* doneRow = child<QWidget>(dialog, "FirmwareDoneVersionRow");
  EXPECT_EQ(text(doneRow, "FirmwareVersionRowValue"), QStringLiteral("v3.2.0"));
  EXPECT_EQ(text(card, "FirmwareCardVersion"), QStringLiteral("v3.2.0"));
  // Done clears the success flag. No prompt appears for the bundle the board now reports.
  ASSERT_TRUE(click(dialog, "FirmwareDone"));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(firmware->state().succeeded);
  EXPECT_EQ(shownWindow<FirmwarePromptDialog>("FirmwarePromptDialog"), nullptr);

  board.withSim([&](sim::EngraverSim& s) {
    for (const FirmwareJob& job : f.jobs) {
      EXPECT_EQ(s.flash().contents(job.bin.binFlashAddr, job.image.size()), job.image);
    }
    EXPECT_EQ(s.app(), 3);
    EXPECT_TRUE(s.violations().empty());
  });
}

TEST_F(FirmwareScreensTest, CorruptedImageIsRefusedWithNothingWrittenAndCanBeCheckedAgain) {
  sim::SimPtyHost board(ownBoard());
  const BundleFixture f = releaseBundle({3, 2, 0});
  serveCatalogue(server, {f});
  // Flips bit 4 of byte 7 of the grbl image and serves that at the grbl image's path, while the
  // catalogue keeps the intact image's CRC, so the download must fail its check.
  QByteArray corrupted = f.job(RuvaDeviceApp::grbl).image;
  corrupted[7] = static_cast<char>(corrupted[7] ^ 0x10);
  server.serve(imagePath(f.job(RuvaDeviceApp::grbl)), corrupted);
  makeHolders(board);
  connect();
  auto* prompt = waitShown<FirmwarePromptDialog>("FirmwarePromptDialog");
  // Later only closes the prompt; the update stays reachable from the card.
  ASSERT_TRUE(click(prompt, "FirmwarePromptLater"));
  EXPECT_FALSE(prompt->isVisible());

  // From the device page's card: check, then update in the dialog.
  ASSERT_TRUE(click(card, "FirmwareCardCheck"));
  auto* dialog = shownWindow<FirmwareDialog>("FirmwareDialog");
  ASSERT_NE(dialog, nullptr);
  // The update button exists only once the check the dialog started has finished, so the test
  // waits for the widget to exist.
  ASSERT_TRUE(waitUntil([&] { return child(dialog, "FirmwareUpdateNow") != nullptr; }));
  // This bundle has no release note, so the label is empty.
  EXPECT_EQ(text(dialog, "FirmwareReleaseNote"), QString());
  ASSERT_TRUE(click(dialog, "FirmwareUpdateNow"));
  ASSERT_TRUE(waitUntil([&] { return firmware->state().failure.has_value(); }, 30s));

  EXPECT_EQ(text(dialog, "FirmwareFailureText"),
            QStringLiteral("固件文件校验失败，可能是下载过程中损坏了。请重试。"));
  auto* log = child<QPlainTextEdit>(dialog, "FirmwareLog");
  EXPECT_TRUE(log->isVisible());
  EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("下载失败："))) << log->toPlainText().toStdString();
  // The refusal comes before any flash work: every simulator counter stays at its default, and the
  // board's app value is unchanged.
  EXPECT_EQ(flashCounts(board), sim::FlashDevice::Counts{});
  board.withSim([](sim::EngraverSim& s) { EXPECT_EQ(s.app(), 3); });

  // "Check again" leaves the failure and checks; the update is offered again.
  ASSERT_TRUE(click(dialog, "FirmwareRecheck"));
  ASSERT_TRUE(waitUntil([&] { return child(dialog, "FirmwareUpdateNow") != nullptr; }));
  EXPECT_FALSE(firmware->state().failure);
  // With the failure cleared, the log pane is hidden again.
  EXPECT_FALSE(log->isVisible());
}

TEST_F(FirmwareScreensTest, BoardThatDoesNotComeBackAsksForAReplugThenFails) {
  sim::SimPtyHost board(ownBoard());
  serveCatalogue(server, {releaseBundle({3, 2, 0})});
  // Comeback::never: after the first image the board does not reappear, so the holder has to ask
  // for a replug.
  makeHolders(board, Comeback::never);
  connect();
  FirmwareDialog* dialog = updateFromPrompt();
  ASSERT_NE(dialog, nullptr);

  QStringList steps;
  // Records the step text on every update, repeats included, so contains still finds a text that
  // was shown only briefly.
  ListenerHandle watch = firmware->listen([&](const FirmwareState& s) {
    if (s.updating) steps << text(dialog, "FirmwareStepText");
  });
  // The board is asked for at once, and the hint stays up through the next wait for it.
  ASSERT_TRUE(waitUntil(
      [&] { return steps.contains(QStringLiteral("Waiting for USB to be plugged back in…")); }, 60s))
      << firmware->state().log.join('\n').toStdString();
  ASSERT_TRUE(waitUntil([&] { return firmware->state().step == FirmwareStep::waitingSystem; }, 10s));
  EXPECT_EQ(text(dialog, "FirmwareStepText"), QStringLiteral("Waiting for the device to restart…"));
  EXPECT_TRUE(child<QLabel>(dialog, "FirmwareReplugHint")->isVisible());
  EXPECT_EQ(
      text(dialog, "FirmwareReplugHint"),
      QStringLiteral("The device did not reappear. Unplug the USB cable, wait a few seconds, then plug it "
                     "back in."));

  // With the board never returning, the flash ends in a failure whose text starts with the wording
  // for a flashed system image that failed to reconnect. The close button is back once flashing
  // has stopped.
  ASSERT_TRUE(waitUntil([&] { return firmware->state().failure.has_value(); }, 90s));
  EXPECT_TRUE(text(dialog, "FirmwareFailureText").startsWith(QStringLiteral("system 固件已刷好，但重连")))
      << text(dialog, "FirmwareFailureText").toStdString();
  EXPECT_TRUE(child<QToolButton>(dialog, "FirmwareDialogClose")->isVisible());
  // Dismiss clears the failure but leaves the dialog open; with no flash running, Escape then
  // closes it.
  ASSERT_TRUE(click(dialog, "FirmwareDismiss"));
  EXPECT_FALSE(firmware->state().failure);
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(FirmwareScreensTest, WrongCheckCodeAsksToReflashTheWholePackage) {
  sim::SimConfig config = ownBoard();
  // The board is configured so its check code never matches. The holder turns this into a
  // verify-retry question instead of an immediate failure.
  config.flashWrongCheckCode = true;
  sim::SimPtyHost board(config);
  serveCatalogue(server, {releaseBundle({3, 2, 0})});
  makeHolders(board);
  connect();
  FirmwareDialog* dialog = updateFromPrompt();
  ASSERT_NE(dialog, nullptr);

  // The question uses the same prompt dialog window, with kind verifyRetry, shown while the
  // firmware dialog stays open.
  auto* question = waitShown<FirmwarePromptDialog>("FirmwarePromptDialog", 60s);
  ASSERT_NE(question, nullptr) << firmware->state().log.join('\n').toStdString()
                               << firmware->state().failure.value_or("").toStdString();
  EXPECT_EQ(question->kind(), FirmwarePromptKind::verifyRetry);
  const QString reason = *firmware->state().verifyRetryReason;
  EXPECT_TRUE(reason.startsWith(QStringLiteral("system_v1.3.0 校验不匹配"))) << reason.toStdString();
  EXPECT_EQ(text(question, "FirmwarePromptTitle"), QStringLiteral("Firmware verification failed"));
  // The body is the reason, a blank line, then the fixed sentence offering a full reflash or
  // cancelling.
  EXPECT_EQ(text(question, "FirmwarePromptBody"),
            QString(reason + QStringLiteral(
                                 "\n\nYou can reflash the whole firmware package, or cancel this update.")));
  EXPECT_TRUE(dialog->isVisible());

  // Reflash clears the pending reason and sends the whole package again; the log records that
  // choice.
  ASSERT_TRUE(click(question, "FirmwarePromptReflash"));
  EXPECT_FALSE(firmware->state().verifyRetryReason);
  // The whole package goes again; the board's check code is still wrong, so it fails for good.
  ASSERT_TRUE(waitUntil([&] { return firmware->state().failure.has_value(); }, 90s));
  const QString failure = text(dialog, "FirmwareFailureText");
  EXPECT_TRUE(failure.startsWith(QStringLiteral("system_v1.3.0 校验不匹配"))) << failure.toStdString();
  EXPECT_FALSE(failure.contains(QStringLiteral("已取消")));
  EXPECT_TRUE(child<QPlainTextEdit>(dialog, "FirmwareLog")
                  ->toPlainText()
                  .contains(QStringLiteral("客户选择整包重刷")));
  EXPECT_EQ(flashCounts(board).erases, 4);  // two images, twice
  EXPECT_EQ(shownWindow<FirmwarePromptDialog>("FirmwarePromptDialog"), nullptr);
}

TEST_F(FirmwareScreensTest, EscapeOnTheVerificationQuestionCancelsTheUpdate) {
  sim::SimConfig config = ownBoard();
  config.flashWrongCheckCode = true;
  sim::SimPtyHost board(config);
  serveCatalogue(server, {releaseBundle({3, 2, 0})});
  makeHolders(board);
  connect();
  FirmwareDialog* dialog = updateFromPrompt();
  ASSERT_NE(dialog, nullptr);
  auto* question = waitShown<FirmwarePromptDialog>("FirmwarePromptDialog", 60s);
  ASSERT_NE(question, nullptr);
  const QString reason = *firmware->state().verifyRetryReason;
  // Escape on the question counts as cancelling. The failure text becomes the reason plus a
  // cancellation line, only the first round of two erases took place, and the runtime stays
  // attached.
  QTest::keyClick(question, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return firmware->state().failure.has_value(); }, 30s));
  EXPECT_EQ(text(dialog, "FirmwareFailureText"), QString(reason + QStringLiteral("\n已取消本次更新。")));
  EXPECT_EQ(flashCounts(board).erases, 2);
  EXPECT_TRUE(runtime.state().attached);
}

TEST_F(FirmwareScreensTest, SkippedUpdateIsNotPromptedAgainAfterARestart) {
  sim::SimPtyHost board(ownBoard());
  serveCatalogue(server, {releaseBundle({3, 2, 0})});
  makeHolders(board);
  connect();
  auto* prompt = waitShown<FirmwarePromptDialog>("FirmwarePromptDialog");
  // Ignore stores the offered bundle's signature, channel code 200 at v3.2.0, in the settings.
  ASSERT_TRUE(click(prompt, "FirmwarePromptIgnore"));
  EXPECT_FALSE(prompt->isVisible());
  EXPECT_EQ(settings->state().ignoredFirmware(), QStringLiteral("bundle=200:v3.2.0"));
  // endRun flushes the settings, so the next openSettings reads the ignored signature back from
  // the file.
  endRun();

  // The next run reads the setting back: the same update raises no prompt.
  openSettings();
  // The same simulated board, still on the old bundle, is connected by new holders.
  makeHolders(board);
  connect();
  ASSERT_TRUE(firmware->state().hasUpdate());
  // Gives the presenter time to react; any prompt within 300 ms fails the test.
  pumpEvents(300ms);
  EXPECT_EQ(shownWindow<FirmwarePromptDialog>("FirmwarePromptDialog"), nullptr);
  // The card still shows what is on offer.
  EXPECT_EQ(text(card, "FirmwareCardVersion"), QStringLiteral("v3.1.0 → v3.2.0"));

  // A newer bundle is another update: prompted.
  serveCatalogue(server, {releaseBundle({3, 2, 0}), releaseBundle({3, 3, 0})});
  // Checks again against the new catalogue. Its newest bundle, v3.3.0, has a signature other than
  // the ignored one, so it is prompted.
  runTask(firmware->check(true));
  prompt = waitShown<FirmwarePromptDialog>("FirmwarePromptDialog");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(child<VersionTransition>(prompt, "FirmwarePromptVersions")->newVersionLabel()->text(),
            QStringLiteral("New version: v3.3.0"));
}

TEST_F(FirmwareScreensTest, NoPromptAndNoFlashWhileTheMachineWorks) {
  sim::SimPtyHost board(ownBoard());
  // An empty catalogue first, so the check on connecting finds nothing and raises no prompt before
  // the move starts.
  serveCatalogue(server, {});
  makeHolders(board);
  connect();
  EXPECT_EQ(firmware->state().checkPhase, FirmwareCheckPhase::done);
  EXPECT_FALSE(firmware->state().hasUpdate());

  // A move of about two seconds: the update found meanwhile waits for it to end.
  auto move = runtime.sendConsole(QStringLiteral("G1 X20 F600"));
  ASSERT_TRUE(waitUntil([&] { return firmware->state().machineBusy; }, 5s));
  serveCatalogue(server, {releaseBundle({3, 2, 0})});
  runTask(firmware->check(true));
  // Guards the timing: if the move had already ended, the rest would not test a busy machine.
  ASSERT_TRUE(firmware->state().machineBusy) << "the move ended before the check";
  // The offer is pending but held back. No prompt appears within 100 ms, then the prompt shows
  // once the move ends, with machineBusy false by then.
  EXPECT_TRUE(firmware->state().promptPending);
  pumpEvents(100ms);
  EXPECT_EQ(shownWindow<FirmwarePromptDialog>("FirmwarePromptDialog"), nullptr);
  auto* prompt = waitShown<FirmwarePromptDialog>("FirmwarePromptDialog", 20s);
  ASSERT_NE(prompt, nullptr);
  EXPECT_FALSE(firmware->state().machineBusy);

  // A long move: the prompt's and the dialog's flash buttons stay dead while it runs.
  auto longMove = runtime.sendConsole(QStringLiteral("G1 X0 F100"));
  // X20 back to X0 at F100 takes about 12 s, against about 2 s for the first move at F600, so it
  // outlasts the clicks below.
  ASSERT_TRUE(waitUntil([&] { return firmware->state().machineBusy; }, 5s));
  EXPECT_FALSE(child(prompt, "FirmwarePromptUpdateNow")->isEnabled());
  EXPECT_FALSE(click(prompt, "FirmwarePromptUpdateNow"));
  ASSERT_TRUE(click(prompt, "FirmwarePromptLater"));

  // startAtOnce asks the dialog to begin flashing right away. With the machine busy, it must show
  // the busy note and start nothing.
  FirmwareDialog::present(*firmware, *settings, /*startAtOnce=*/true, window.get());
  auto* dialog = shownWindow<FirmwareDialog>("FirmwareDialog");
  ASSERT_NE(dialog, nullptr);
  pumpEvents(50ms);  // past the first frame, where a free machine would start flashing
  EXPECT_TRUE(child<QLabel>(dialog, "FirmwareBusyNote")->isVisible());
  QPushButton* updateNow = child(dialog, "FirmwareUpdateNow");
  ASSERT_NE(updateNow, nullptr);
  EXPECT_FALSE(updateNow->isEnabled());
  // Clicks the disabled button directly, to show the press has no effect.
  QTest::mouseClick(updateNow, Qt::LeftButton);
  // Advanced mode offers flashing the selected package; that button exists but cannot be clicked
  // either.
  child<QToolButton>(dialog, "FirmwareAdvancedToggle")->click();
  ASSERT_NE(child(dialog, "FirmwareFlashSelected"), nullptr);
  EXPECT_FALSE(click(dialog, "FirmwareFlashSelected"));
  pumpEvents(50ms);
  EXPECT_FALSE(firmware->state().updating);
  EXPECT_FALSE(firmware->state().failure);
  EXPECT_EQ(flashCounts(board), sim::FlashDevice::Counts{});
  // Ends the long move before teardown.
  runtime.softReset();
}

// A streamed job and an upload into the board's storage keep the machine working even between
// moves: no update prompt comes up and the dialog starts no flash until they end.
TEST_F(FirmwareScreensTest, NoPromptAndNoFlashWhileAJobStreamsOrAnUploadRuns) {
  // Runs once with an upload and once with a streamed job. Each pass builds its own board and
  // holders and ends them with endRun.
  for (const bool upload : {true, false}) {
    SCOPED_TRACE(upload ? "upload" : "streamed job");
    sim::SimConfig config = ownBoard();
    config.baud = 57600;  // an upload that lasts
    sim::SimPtyHost board(config);
    serveCatalogue(server, {});
    makeHolders(board);
    connect();
    ASSERT_FALSE(firmware->state().hasUpdate());

    bool uploadEnded = false;
    if (upload) {
      // Repeats a 31-byte pair of lines until the job reaches 300 000 bytes: 9 678 pairs, 300 018
      // bytes.
      QByteArray job;
      while (job.size() < 300'000) job += "G1 X10 Y10 S500 F3000\nG1 X0 Y0\n";
      // The session must plan a flow write for this size before the offline upload can start.
      const FlowPlan plan = planFlowWrite(*connection->session(), job.size());
      ASSERT_TRUE(std::holds_alternative<FlowPlanReady>(plan));
      // Takes the bytes and the plan by value, so they live in the coroutine frame after
      // runDetached returns. uploadEnded marks the end of the upload, cancelled or not.
      const auto run = [&](QByteArray bytes, FlowPlanReady ready) -> QCoro::Task<void> {
        co_await runtime.startOfflineJob(std::move(bytes), ready, std::nullopt, false, false, false);
        uploadEnded = true;
      };
      runDetached(run(job, std::get<FlowPlanReady>(plan)));
      // Waiting for the uploading phase makes sure the upload is running before the busy state is
      // awaited.
      ASSERT_TRUE(waitUntil([&] { return runtime.state().offlinePhase == OfflineJobPhase::uploading; }, 10s));
    } else {
      // About six seconds of moves.
      QString job;
      // Three back-and-forth pairs of 10 mm at F600: six moves of about one second each.
      for (int i = 0; i < 3; ++i) job += QStringLiteral("G1 X10 S500 F600\nG1 X0\n");
      runtime.startStream(job);
      ASSERT_TRUE(runtime.state().streaming);
    }
    ASSERT_TRUE(waitUntil([&] { return firmware->state().machineBusy; }, 5s));

    serveCatalogue(server, {releaseBundle({3, 2, 0})});
    runTask(firmware->check(true));
    EXPECT_TRUE(firmware->state().promptPending);
    pumpEvents(100ms);
    EXPECT_EQ(shownWindow<FirmwarePromptDialog>("FirmwarePromptDialog"), nullptr);

    FirmwareDialog::present(*firmware, *settings, /*startAtOnce=*/true, window.get());
    auto* dialog = shownWindow<FirmwareDialog>("FirmwareDialog");
    ASSERT_NE(dialog, nullptr);
    pumpEvents(50ms);  // past the first frame, where a free machine would start flashing
    EXPECT_TRUE(child<QLabel>(dialog, "FirmwareBusyNote")->isVisible());
    EXPECT_FALSE(click(dialog, "FirmwareUpdateNow"));
    EXPECT_FALSE(firmware->state().updating);
    // Guards the timing, as in the previous test.
    ASSERT_TRUE(firmware->state().machineBusy) << "the work ended before the screens were tried";
    EXPECT_EQ(flashCounts(board), sim::FlashDevice::Counts{});
    // Closes the dialog without starting anything, so the prompt found later is the only firmware
    // window.
    dialog->reject();

    // The upload is cancelled and the stream left to complete. Either way the machine stops
    // working and the held update prompt must appear.
    if (upload) {
      runtime.cancelOfflineUpload();
      ASSERT_TRUE(waitUntil([&] { return uploadEnded; }, 20s));
    } else {
      ASSERT_TRUE(waitUntil([&] { return runtime.state().streamOutcome == StreamOutcome::completed; }, 30s));
    }
    // Once the work is over the update is offered.
    auto* prompt = waitShown<FirmwarePromptDialog>("FirmwarePromptDialog", 20s);
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(click(prompt, "FirmwarePromptLater"));
    EXPECT_EQ(flashCounts(board), sim::FlashDevice::Counts{});
    // Ends this pass's run, so the next pass builds fresh holders on a new board.
    endRun();
  }
}

}  // namespace
}  // namespace orbel::test
