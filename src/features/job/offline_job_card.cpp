/*
 * Renders the card of a job stored on the device from a GrblRuntimeState snapshot, picking one
 * layout per offline phase and wiring its buttons to GrblRuntimeCubit calls. render first clears
 * the second row, then dispatches on offlinePhase. Uploading and working have their own helpers,
 * and the done, saved and failed phases share renderEnd. Cancelling a burn that is already
 * running, and stopping work, both go through a confirmation dialog awaited in a detached
 * coroutine. The asking_ flag keeps a second click from opening another dialog while one is still
 * open.
 */
#include "features/job/offline_job_card.h"

#include <QPointer>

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

const AppLocalizations& texts() {
  return AppLocalizations::of();
}

// Formats progress as "done/total", with fmtCardSize applied to each side.
QString sizes(std::int64_t done, std::int64_t total) {
  return fmtCardSize(done) + QLatin1Char('/') + fmtCardSize(total);
}

// Work counts as paused when the runtime marks it paused or when the device reports the hold work
// state.
bool workPaused(const GrblRuntimeState& state) {
  return state.offlinePaused || state.offlineWorkState == RuvaWorkState::hold;
}

}  // namespace

OfflineJobCard::OfflineJobCard(GrblRuntimeCubit& runtime, QWidget* parent)
    : JobCard(QStringLiteral("OfflineJobCard"), parent), runtime_(runtime) {}

void OfflineJobCard::render(const GrblRuntimeState& state) {
  const AppColors& colors = AppColors::of();
  // The second row is reset on every render, and only renderUploading fills it again while
  // burning, so no other phase keeps a stale second bar.
  setSecondHeader(AppIcon::play, QColor(), QString(), QString());
  setSecondDetails({});
  switch (state.offlinePhase) {
    // Nothing is set in the none phase; the first row keeps whatever the previous render put
    // there.
    case OfflineJobPhase::none:
      return;
    case OfflineJobPhase::uploading:
      renderUploading(state);
      return;
    case OfflineJobPhase::reconnecting: {
      setHeader(AppIcon::syncProblem, colors.warning, texts().offlineReconnectingTitle(),
                state.offlineReconnects >= 1 ? texts().offlineReconnectAttempt(state.offlineReconnects)
                                             : QString());
      bar()->setColor(colors.warning);
      // Value and buffered are equal, so no lighter part is drawn while reconnecting.
      bar()->setValues(state.offlineUploadProgress(), state.offlineUploadProgress());
      setDetails(
          {texts().offlineSavedProgress(fmtCardSize(state.offlineAcked), fmtCardSize(state.offlineTotal))});
      const QString trouble = offlineTroubleLine(state);
      setNotes(trouble.isEmpty() ? QStringList() : QStringList{trouble});
      setHints({texts().offlineReconnectResumeHint()});
      setButtons({});
      return;
    }
    case OfflineJobPhase::starting:
      setHeader(AppIcon::playOutline, colors.success, texts().offlineStartingTitle());
      bar()->setColor(colors.success);
      // Work has not reported progress yet, so the bar shows the indeterminate stripe.
      bar()->setIndeterminate(true);
      setDetails({});
      setNotes({});
      setHints({});
      setButtons({});
      return;
    case OfflineJobPhase::working:
      renderWorking(state);
      return;
    case OfflineJobPhase::done:
      renderEnd(AppIcon::checkCircle, colors.success, texts().offlineDoneTitle(), {}, {});
      return;
    case OfflineJobPhase::saved:
      renderEnd(AppIcon::save, colors.info, texts().offlineSavedTitle(), {}, {texts().offlineSavedHint()});
      return;
    case OfflineJobPhase::failed: {
      // A failure lists the error, or a generic one, then where the transfer stopped if a total
      // was known, then any connection trouble line.
      QStringList notes{state.offlineError.value_or(texts().offlineUnknownError())};
      if (state.offlineTotal > 0)
        notes << texts().offlineInterruptedAt(fmtCardSize(state.offlineAcked),
                                              fmtCardSize(state.offlineTotal));
      if (const QString trouble = offlineTroubleLine(state); !trouble.isEmpty()) notes << trouble;
      renderEnd(AppIcon::error, colors.connectionLost, texts().offlineFailedTitle(), notes, {});
      return;
    }
  }
}

void OfflineJobCard::renderUploading(const GrblRuntimeState& state) {
  const AppColors& colors = AppColors::of();
  // offlineWorkStarted means the device is already working while the upload goes on. It decides
  // the title, the second row, the hint, and whether Cancel asks first.
  const bool burning = state.offlineWorkStarted;
  // A suspended upload gets the pause icon and warning colour, and the speed line below is left
  // out.
  if (state.offlineSuspended) {
    setHeader(AppIcon::pause, colors.warning, texts().offlineUploadSuspended(),
              fmtPercent(state.offlineUploadProgress()));
  } else {
    setHeader(AppIcon::save, colors.info,
              burning ? texts().offlineBurningWhileSaving() : texts().offlineUploadingTitle(),
              fmtPercent(state.offlineUploadProgress()));
  }
  bar()->setColor(colors.info);
  bar()->setValues(state.offlineUploadProgress(), state.offlineUploadProgress());
  QStringList details{sizes(state.offlineAcked, state.offlineTotal)};
  if (!state.offlineSuspended && state.offlineSpeed > 0)
    details << fmtSpeedWithEta(state.offlineSpeed,
                               std::max<std::int64_t>(0, state.offlineTotal - state.offlineAcked));
  setDetails(details);
  if (burning) {
    setSecondHeader(AppIcon::play, colors.success, texts().offlineDeviceWorkingTitle(),
                    fmtPercent(state.offlineWorkProgress()));
    secondBar()->setColor(colors.success);
    secondBar()->setValues(state.offlineWorkProgress(), state.offlineWorkProgress());
    setSecondDetails({sizes(state.offlineWorkDone, state.offlineWorkTotal)});
  }
  QStringList notes;
  if (const QString trouble = offlineTroubleLine(state); !trouble.isEmpty()) notes << trouble;
  if (state.offlineNotice && !state.offlineNotice->isEmpty()) notes << *state.offlineNotice;
  setNotes(notes);
  setHints({burning ? texts().offlineCancelBurningHint() : texts().offlineSaveSurvivesDisconnect()});
  setButtons({{QStringLiteral("OfflineCardCancel"), texts().commonCancel(), AppIcon::close,
               colors.connectionLost, [this, burning] { cancelUpload(burning); }}});
}

void OfflineJobCard::renderWorking(const GrblRuntimeState& state) {
  const AppColors& colors = AppColors::of();
  const bool paused = workPaused(state);
  setHeader(paused ? AppIcon::pause : AppIcon::play, paused ? colors.warning : colors.success,
            paused ? texts().offlineWorkingPaused() : texts().offlineWorkingTitle(),
            fmtPercent(state.offlineWorkProgress()));
  bar()->setColor(colors.success);
  bar()->setValues(state.offlineWorkProgress(), state.offlineWorkProgress());
  setDetails({texts().offlineBytesProgress(fmtCardSize(state.offlineWorkDone),
                                           fmtCardSize(state.offlineWorkTotal))});
  setNotes(state.offlineNotice && !state.offlineNotice->isEmpty() ? QStringList{*state.offlineNotice}
                                                                  : QStringList());
  setHints({state.offlineAdopted ? texts().offlineAdoptedHint() : texts().offlineWorkIndependentHint()});
  // Pause or Resume depending on workPaused, then Stop, which asks before acting.
  std::vector<Button> buttons;
  if (paused) {
    buttons.push_back({QStringLiteral("OfflineCardResume"), texts().actionResume(), AppIcon::play, QColor(),
                       [this] { runtime_.resumeOfflineWork(); }});
  } else {
    buttons.push_back({QStringLiteral("OfflineCardPause"), texts().actionPause(), AppIcon::pause, QColor(),
                       [this] { runtime_.pauseOfflineWork(); }});
  }
  buttons.push_back({QStringLiteral("OfflineCardStop"), texts().actionStop(), AppIcon::stop,
                     colors.connectionLost, [this] { askStop(); }});
  setButtons(std::move(buttons));
}

void OfflineJobCard::renderEnd(AppIcon icon, const QColor& color, const QString& title,
                               const QStringList& notes, const QStringList& hints) {
  setHeader(icon, color, title);
  bar()->setColor(color);
  // End phases always show a full bar in the phase colour, however far the job got.
  bar()->setValues(1, 1);
  setDetails({});
  setNotes(notes);
  setHints(hints);
  // The single acknowledgement button clears the ended job in the runtime.
  setButtons({{QStringLiteral("OfflineCardDismiss"), texts().actionKnow(), AppIcon::check, QColor(),
               [this] { runtime_.dismissOfflineJob(); }}});
}

void OfflineJobCard::cancelUpload(bool burning) {
  // Without a running burn the upload is cancelled at once, with nothing to confirm.
  if (!burning) {
    runtime_.cancelOfflineUpload();
    return;
  }
  // Only one dialog at a time. asking_ is cleared only when the dialog returns and the card still
  // exists.
  if (asking_) return;
  asking_ = true;
  // The coroutine holds a QPointer rather than this. The card can be destroyed while the dialog
  // waits, and the pointer check after co_await is what tells whether it still exists.
  const auto ask = [](QPointer<OfflineJobCard> card) -> QCoro::Task<void> {
    const bool cancel = co_await JobDialog::ask(JobConfirmations::cancelBurningUpload(card));
    if (!card) co_return;
    card->asking_ = false;
    if (cancel) card->runtime_.cancelOfflineUpload();
  };
  runDetached(ask(QPointer<OfflineJobCard>(this)));
}

void OfflineJobCard::askStop() {
  if (asking_) return;
  asking_ = true;
  const auto ask = [](QPointer<OfflineJobCard> card) -> QCoro::Task<void> {
    const bool stop = co_await JobDialog::ask(JobConfirmations::stopOfflineWork(card));
    if (!card) co_return;
    card->asking_ = false;
    // Stop is sent only on confirmation; a refusal just clears asking_.
    if (stop) card->runtime_.stopOfflineWork();
  };
  runDetached(ask(QPointer<OfflineJobCard>(this)));
}

}  // namespace orbel
