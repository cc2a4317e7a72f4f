// The job cards as they render the runtime's state: titles, bars, counters, buttons, and the
// remaining time measured on an injected clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "features/device/grbl_runtime_cubit.h"
#include "features/job/job_formats.h"
#include "features/job/job_progress_bar.h"
#include "features/job/offline_job_card.h"
#include "features/job/online_progress_card.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_installer.h"

namespace orbel {
namespace {

using namespace std::chrono_literals;

class JobCardsTest : public ::testing::Test {
 protected:
  // Installing the English catalogue before each test makes the card texts and the
  // AppLocalizations strings the rows compare against come from the same language.
  void SetUp() override { CatalogueInstaller::install(QStringLiteral("en")); }

  // Collects the object names of named push buttons that are not explicitly hidden, then sorts
  // them so each row's expected list can be written in any child order; isHidden is used because
  // the cards are never shown, so isVisible would be false for every button.
  static QStringList buttons(const QWidget& card) {
    QStringList names;
    for (const QPushButton* b : card.findChildren<QPushButton*>())
      if (!b->isHidden() && !b->objectName().isEmpty()) names << b->objectName();
    names.sort();
    return names;
  }
  // Looks up the QLabel by object name, such as JobCardDetails or JobCardNotes, and returns its
  // current text.
  static QString label(const QWidget& card, const char* name) {
    return card.findChild<QLabel*>(QString::fromLatin1(name))->text();
  }

  // One cubit per test, handed to each card's constructor; the tests drive the cards through
  // render() rather than through this runtime.
  GrblRuntimeCubit runtime;
};

// Builds an attached, streaming state whose character counts are ten times its line counts, so the
// details label's second line is predictable: stream(25, 10, 100) gives 250+100/1000.
GrblRuntimeState stream(std::int64_t done, std::int64_t inFlight, std::int64_t total, bool paused = false) {
  GrblRuntimeState s;
  s.attached = true;
  s.streaming = true;
  s.paused = paused;
  s.streamDone = done;
  s.streamInFlight = inFlight;
  s.streamTotal = total;
  s.streamDoneChars = done * 10;
  s.streamInFlightChars = inFlight * 10;
  s.streamTotalChars = total * 10;
  return s;
}

// Every row is rendered on the same card in turn, so each layout must fully replace the one before
// it.
TEST_F(JobCardsTest, OnlineCardShowsProgressPauseAndTheEnd) {
  const AppLocalizations& l = AppLocalizations::of();
  OnlineProgressCard card(runtime);
  struct Row {
    const char* what;
    GrblRuntimeState state;
    QString title;
    QString trailing;
    bool indeterminate;
    QStringList buttons;
  };
  // A stream that stopped at 40 of 100 lines with the raw reason "Alarm"; the finished state
  // copies it and differs only in outcome and the cleared failure.
  GrblRuntimeState failed = stream(40, 0, 100);
  failed.streaming = false;
  failed.streamOutcome = StreamOutcome::failed;
  failed.streamFailure = QStringLiteral("Alarm");
  GrblRuntimeState done = failed;
  done.streamOutcome = StreamOutcome::completed;
  done.streamFailure.reset();
  // A zero total gives an indeterminate bar and an ellipsis; pausing swaps Pause for Resume; an
  // ended stream, completed or failed, offers only Dismiss and no percentage.
  const std::vector<Row> rows{
      {"counting",
       stream(0, 0, 0),
       l.offlineOnlineWorking(),
       QStringLiteral("…"),
       true,
       {"OnlineCardPause", "OnlineCardStop"}},
      {"running",
       stream(25, 10, 100),
       l.offlineOnlineWorking(),
       QStringLiteral("25%"),
       false,
       {"OnlineCardPause", "OnlineCardStop"}},
      {"paused",
       stream(25, 0, 100, true),
       l.statusPaused(),
       QStringLiteral("25%"),
       false,
       {"OnlineCardResume", "OnlineCardStop"}},
      {"done", done, l.onlineJobDoneTitle(), QString(), false, {"OnlineCardDismiss"}},
      {"failed", failed, l.onlineJobFailedTitle(), QString(), false, {"OnlineCardDismiss"}},
  };
  for (const Row& row : rows) {
    card.render(row.state);
    // Lets any queued widget updates run before the title, bar and buttons are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(card.title(), row.title) << row.what;
    EXPECT_EQ(card.trailing(), row.trailing) << row.what;
    EXPECT_EQ(card.bar()->indeterminate(), row.indeterminate) << row.what;
    EXPECT_EQ(buttons(card), row.buttons) << row.what;
  }
  // The running row's bar: answered lines, and lighter, those in flight.
  card.render(stream(25, 10, 100));
  // The solid part is done over total: 25 / 100 = 0.25.
  EXPECT_DOUBLE_EQ(card.bar()->value(), 0.25);
  // The lighter part adds the lines in flight: (25 + 10) / 100 = 0.35.
  EXPECT_DOUBLE_EQ(card.bar()->buffered(), 0.35);
  // Lines first, then characters, each as done+in-flight/total.
  EXPECT_EQ(label(card, "JobCardDetails"), QStringLiteral("25+10/100\n250+100/1000"));
  // A failure is told in the user's words.
  card.render(failed);
  // The raw "Alarm" reason becomes the alarm title, the same mapping streamFailureText gives in
  // the rules test.
  EXPECT_EQ(label(card, "JobCardNotes"), l.confirmDeviceAlarmTitle());
}

// The clock lambda captures now by reference, so advancing now between renders sets the elapsed
// time the card measures.
TEST_F(JobCardsTest, OnlineCardMeasuresTheTimeLeftOnItsClock) {
  const AppLocalizations& l = AppLocalizations::of();
  // A value-initialised time point: the clock starts at its epoch.
  StreamEta::Clock::time_point now{};
  OnlineProgressCard card(runtime, [&now] { return now; });
  card.render(stream(0, 0, 1000));
  EXPECT_TRUE(card.remainingText().isEmpty()) << "no figure before anything is measured";
  now += 1s;
  card.render(stream(50, 5, 1000));
  EXPECT_TRUE(card.remainingText().isEmpty()) << "one second is not enough to measure";
  now += 1s;
  // 100 lines (1000 characters) in 2 s: 900 lines left take 18 s at 500 B/s.
  card.render(stream(100, 5, 1000));
  // Characters left are 10000 - 1000 = 9000, and 9000 / 500 B/s = 18 s.
  EXPECT_EQ(card.remainingText(), l.offlineSpeedWithEta(QStringLiteral("500B/s"), QStringLiteral("18 s")));
  // Faster over the next 2 s: the figure follows the measurement.
  now += 2s;
  card.render(stream(500, 5, 1000));
  // The expected figures match 5000 characters in the 4 s since the first render: 1250 B/s, shown
  // as 1.2KB/s, and the 5000 characters left take 4 s.
  EXPECT_EQ(card.remainingText(), l.offlineSpeedWithEta(QStringLiteral("1.2KB/s"), QStringLiteral("4 s")));
  // Paused: no figure while nothing runs.
  now += 30s;
  card.render(stream(500, 0, 1000, true));
  // Even after 30 s more, a paused stream shows no rate or time left.
  EXPECT_TRUE(card.remainingText().isEmpty());
}

TEST_F(JobCardsTest, OnlineCardStartsFromThePlannedDurationAndForgetsItWithTheJob) {
  const AppLocalizations& l = AppLocalizations::of();
  StreamEta::Clock::time_point now{};
  OnlineProgressCard card(runtime, [&now] { return now; });
  // Seeds the time left with a planned 100 s before any speed can be measured.
  card.setEstimate(100);
  card.render(stream(0, 0, 1000));
  EXPECT_EQ(card.remainingText(), l.offlineSpeedWithEta(QStringLiteral("…"), fmtDuration(100)));
  now += 1s;
  card.render(stream(250, 5, 1000));
  // The speed is still unmeasured after 1 s, and the plan is scaled by the share left: 100 × (1 -
  // 250/1000) = 75 s.
  EXPECT_EQ(card.remainingText(), l.offlineSpeedWithEta(QStringLiteral("…"), fmtDuration(75)));
  // A default state with a completed outcome ends the job, which clears the seeded plan.
  GrblRuntimeState ended;
  ended.streamOutcome = StreamOutcome::completed;
  card.render(ended);
  card.render(stream(0, 0, 1000));
  EXPECT_TRUE(card.remainingText().isEmpty()) << "the next job has no plan of its own";
}

TEST_F(JobCardsTest, OfflineCardHasOneLayoutPerPhase) {
  const AppLocalizations& l = AppLocalizations::of();
  OfflineJobCard card(runtime);
  // Every phase gets the same counters: 1536 of 2048 bytes acknowledged at 2048 B/s, and 512 of
  // 2048 work units done, so only the phase and flags change the layout.
  const auto at = [](OfflineJobPhase phase) {
    GrblRuntimeState s;
    s.attached = true;
    s.offlinePhase = phase;
    s.offlineTotal = 2048;
    s.offlineAcked = 1536;
    s.offlineSpeed = 2048;
    s.offlineWorkTotal = 2048;
    s.offlineWorkDone = 512;
    return s;
  };
  // Uploading with the work already started gets its own title, distinct from plain uploading.
  GrblRuntimeState burning = at(OfflineJobPhase::uploading);
  burning.offlineWorkStarted = true;
  // The working phase held by the device reads as paused and offers Resume instead of Pause.
  GrblRuntimeState held = at(OfflineJobPhase::working);
  held.offlineWorkState = RuvaWorkState::hold;
  struct Row {
    const char* what;
    GrblRuntimeState state;
    QString title;
    QStringList buttons;
  };
  // Reconnecting and starting offer no buttons at all.
  const std::vector<Row> rows{
      {"uploading", at(OfflineJobPhase::uploading), l.offlineUploadingTitle(), {"OfflineCardCancel"}},
      {"burning while saving", burning, l.offlineBurningWhileSaving(), {"OfflineCardCancel"}},
      {"reconnecting", at(OfflineJobPhase::reconnecting), l.offlineReconnectingTitle(), {}},
      {"starting", at(OfflineJobPhase::starting), l.offlineStartingTitle(), {}},
      {"working",
       at(OfflineJobPhase::working),
       l.offlineWorkingTitle(),
       {"OfflineCardPause", "OfflineCardStop"}},
      {"held by the device", held, l.offlineWorkingPaused(), {"OfflineCardResume", "OfflineCardStop"}},
      {"done", at(OfflineJobPhase::done), l.offlineDoneTitle(), {"OfflineCardDismiss"}},
      {"saved", at(OfflineJobPhase::saved), l.offlineSavedTitle(), {"OfflineCardDismiss"}},
      {"failed", at(OfflineJobPhase::failed), l.offlineFailedTitle(), {"OfflineCardDismiss"}},
  };
  for (const Row& row : rows) {
    card.render(row.state);
    QCoreApplication::processEvents();
    EXPECT_EQ(card.title(), row.title) << row.what;
    EXPECT_EQ(buttons(card), row.buttons) << row.what;
  }
  // The upload's counters with the speed and the time the rest takes: 512 bytes at 2 KB/s.
  card.render(at(OfflineJobPhase::uploading));
  // 1536 bytes read 1.5KB and 2048 read 2.0KB; the 512 bytes left take 0.25 s at 2048 B/s, shown
  // as 0 s.
  EXPECT_EQ(label(card, "JobCardDetails"), QStringLiteral("1.5KB/2.0KB\n2.0KB/s · 0 s left"));
  EXPECT_TRUE(label(card, "JobCardNotes").isEmpty()) << "no trouble line without trouble";
  // A failure names the error, where it stopped, and the trouble on the way.
  GrblRuntimeState failed = at(OfflineJobPhase::failed);
  failed.offlineError = QStringLiteral("timeout");
  failed.offlineRetransmits = 2;
  card.render(failed);
  // The notes join the error text, the interruption point (acknowledged of total bytes) and the
  // retransmit count, one per line.
  EXPECT_EQ(label(card, "JobCardNotes"),
            QStringLiteral("timeout\n") +
                l.offlineInterruptedAt(QStringLiteral("1.5KB"), QStringLiteral("2.0KB")) + QLatin1Char('\n') +
                l.offlineRetransmitCount(2));
}

}  // namespace
}  // namespace orbel
