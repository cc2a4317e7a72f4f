/*
 * Renders a streamed job from GrblRuntimeState. While streaming it shows lines and characters
 * answered and in flight, plus a remaining-time line from StreamEta; once the stream has ended it
 * shows the outcome until dismissed. Each running render feeds one sample to eta_, and leaving the
 * running state resets eta_ and drops the planned estimate. Time comes from now_, which falls back
 * to StreamEta::Clock::now when the caller passes none. Stop confirms through a dialog in a
 * detached coroutine, guarded by stopAsked_.
 */
#include "features/job/online_progress_card.h"

#include "core/async/detached.h"
#include "core/theme/app_colors.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/job/job_confirmations.h"
#include "features/job/job_dialog.h"
#include "features/job/job_formats.h"
#include "features/job/job_progress_bar.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// A zero or negative whole gives 0 instead of dividing: 5 of 0 gives 0.0.
double fraction(std::int64_t part, std::int64_t whole) {
  return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// Builds "done+inFlight/total": 40 done, 8 in flight and 100 total gives "40+8/100".
QString counts(std::int64_t done, std::int64_t inFlight, std::int64_t total) {
  return QString::number(done) + QLatin1Char('+') + QString::number(inFlight) + QLatin1Char('/') +
         QString::number(total);
}

}  // namespace

OnlineProgressCard::OnlineProgressCard(GrblRuntimeCubit& runtime, Now now, QWidget* parent)
    : JobCard(QStringLiteral("OnlineProgressCard"), parent), runtime_(runtime), now_(std::move(now)) {
  if (!now_) now_ = [] { return StreamEta::Clock::now(); };
}

void OnlineProgressCard::setEstimate(std::optional<double> seconds) {
  eta_.setEstimate(seconds);
  // Re-renders only while streaming, so a new plan shows at once. When not streaming, render
  // clears the estimate anyway.
  if (runtime_.state().streaming) render(runtime_.state());
}

bool OnlineProgressCard::shows(const GrblRuntimeState& state) {
  return state.streaming || state.streamOutcome != StreamOutcome::none;
}

void OnlineProgressCard::render(const GrblRuntimeState& state) {
  if (state.streaming) {
    renderRunning(state);
  } else {
    // The measurement is cleared so the next stream starts its rate from nothing.
    eta_.reset();
    eta_.setEstimate(std::nullopt);
    remaining_.clear();
    renderEnded(state);
  }
}

void OnlineProgressCard::renderRunning(const GrblRuntimeState& state) {
  const AppLocalizations& l10n = AppLocalizations::of();
  const AppColors& colors = AppColors::of();
  // Without a total, the percent shows an ellipsis and the bar shows the indeterminate stripe.
  const bool counted = state.streamTotal > 0;
  setHeader(state.paused ? AppIcon::pause : AppIcon::play, state.paused ? colors.warning : colors.success,
            state.paused ? l10n.statusPaused() : l10n.offlineOnlineWorking(),
            counted ? fmtPercent(fraction(state.streamDone, state.streamTotal)) : QStringLiteral("…"));
  bar()->setColor(colors.success);
  if (counted) {
    // The lighter value adds the lines sent but not yet answered: 40 done and 8 in flight of 100
    // give 0.40 and 0.48.
    bar()->setValues(fraction(state.streamDone, state.streamTotal),
                     fraction(state.streamDone + state.streamInFlight, state.streamTotal));
  } else {
    bar()->setIndeterminate(true);
  }
  setSecondHeader(AppIcon::play, QColor(), QString(), QString());
  setDetails({counts(state.streamDone, state.streamInFlight, state.streamTotal),
              counts(state.streamDoneChars, state.streamInFlightChars, state.streamTotalChars)});
  // Every running render adds one sample of characters and lines at now_, together with the paused
  // flag.
  eta_.sample(now_(), {state.streamDoneChars, state.streamTotalChars, state.streamDone, state.streamTotal},
              state.paused);
  remaining_.clear();
  // There is no time-left line while paused or while eta_ has no estimate. remaining_ holds
  // exactly what is shown and is what remainingText returns.
  if (const auto left = eta_.remainingSeconds(); left && !state.paused) {
    // From the plan alone the speed is still being measured.
    const double rate = eta_.charRate();
    remaining_ =
        l10n.offlineSpeedWithEta(rate > 0 ? fmtSpeed(rate) : QStringLiteral("…"), fmtDuration(*left));
  }
  setNotes(remaining_.isEmpty() ? QStringList() : QStringList{remaining_});
  setHints({l10n.offlineKeepConnectedHint()});
  std::vector<Button> buttons;
  if (state.paused) {
    buttons.push_back({QStringLiteral("OnlineCardResume"), l10n.actionResume(), AppIcon::play, QColor(),
                       [this] { runtime_.resumeStream(); }});
  } else {
    buttons.push_back({QStringLiteral("OnlineCardPause"), l10n.actionPause(), AppIcon::pause, QColor(),
                       [this] { runtime_.pauseStream(); }});
  }
  buttons.push_back({QStringLiteral("OnlineCardStop"), l10n.actionStop(), AppIcon::stop,
                     colors.connectionLost, [this] { askStop(); }});
  setButtons(std::move(buttons));
}

void OnlineProgressCard::renderEnded(const GrblRuntimeState& state) {
  const AppLocalizations& l10n = AppLocalizations::of();
  const AppColors& colors = AppColors::of();
  QStringList notes;
  switch (state.streamOutcome) {
    case StreamOutcome::completed:
      setHeader(AppIcon::checkCircle, colors.success, l10n.onlineJobDoneTitle());
      break;
    case StreamOutcome::completedWithRefusals:
      setHeader(AppIcon::warning, colors.warning, l10n.onlineJobDoneTitle());
      notes << l10n.onlineJobRefusedLines(state.streamRefused);
      break;
    case StreamOutcome::cancelled:
      setHeader(AppIcon::stop, colors.warning, l10n.onlineJobStoppedTitle());
      break;
    case StreamOutcome::failed:
    // none shares the failure layout; its note is built from the failure text, or from an empty
    // string if none is set.
    case StreamOutcome::none:
      setHeader(AppIcon::error, colors.connectionLost, l10n.onlineJobFailedTitle());
      notes << streamFailureText(state.streamFailure.value_or(QString()));
      break;
  }
  // Only a plain completion keeps the success colour; refusals, stop and failure all use warning.
  bar()->setColor(state.streamOutcome == StreamOutcome::completed ? colors.success : colors.warning);
  // Ended bars have no lighter part, because lines in flight no longer count.
  bar()->setValues(fraction(state.streamDone, state.streamTotal),
                   fraction(state.streamDone, state.streamTotal));
  setSecondHeader(AppIcon::play, QColor(), QString(), QString());
  setDetails({QString::number(state.streamDone) + QLatin1Char('/') + QString::number(state.streamTotal)});
  setNotes(notes);
  setHints({});
  setButtons({{QStringLiteral("OnlineCardDismiss"), l10n.actionKnow(), AppIcon::check, QColor(),
               [this] { runtime_.dismissStreamOutcome(); }}});
}

void OnlineProgressCard::askStop() {
  // Only one dialog at a time. The flag is cleared only if the card still exists when the dialog
  // returns.
  if (stopAsked_) return;
  stopAsked_ = true;
  const QPointer<OnlineProgressCard> self(this);
  // The card is held by QPointer because it may be destroyed while the dialog is awaited.
  const auto ask = [](QPointer<OnlineProgressCard> card) -> QCoro::Task<void> {
    const bool stop = co_await JobDialog::ask(JobConfirmations::stopOnline(card));
    if (!card) co_return;
    card->stopAsked_ = false;
    if (stop) card->runtime_.cancelStream();
  };
  runDetached(ask(self));
}

}  // namespace orbel
