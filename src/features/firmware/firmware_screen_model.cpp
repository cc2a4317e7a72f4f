/*
 * Pure functions that map a firmware holder state to what the prompts and the firmware dialog
 * show: which prompt a state change raises, version, step and progress texts, the dialog's body
 * and buttons, and the card row. They keep no state. Texts are looked up in the current
 * localisation on each call, so calling again after a language change gives the new language.
 */
#include "features/firmware/firmware_screen_model.h"

#include <cmath>

#include "connection/protocol/ruva/ruva_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_protocol_texts.h"

namespace orbel {

namespace {

const AppLocalizations& catalogue() {
  return AppLocalizations::of();
}

}  // namespace

// Checks run in order. The verification question wins even while the machine works; busy or
// updating then suppresses everything else. Both triggers are rising edges, so a state that stays
// incomplete or keeps shouldPrompt true raises nothing again. Example: before has no missing apps,
// now has one with checkPhase done, giving becameIncomplete; deviceIncomplete then picks repair
// over update.
std::optional<FirmwarePromptKind> firmwarePromptFor(const FirmwareState& before, const FirmwareState& now) {
  if (now.verifyRetryReason && !before.verifyRetryReason) return FirmwarePromptKind::verifyRetry;
  // A prompt that would start a flash waits until the machine is free; shouldPrompt turns true
  // again then, so the update is still announced.
  if (now.machineBusy || now.updating) return std::nullopt;
  const bool becameIncomplete =
      before.missingApps.empty() && !now.missingApps.empty() && now.checkPhase == FirmwareCheckPhase::done;
  const bool promptRaised = !before.shouldPrompt() && now.shouldPrompt();
  if (!becameIncomplete && !promptRaised) return std::nullopt;
  return now.deviceIncomplete() ? FirmwarePromptKind::repair : FirmwarePromptKind::update;
}

QString firmwareBundleText(const FirmwareBundle& bundle) {
  return channelVersion(CatalogueProtocolTexts::of(catalogue()), bundle.channel, bundle.number,
                        bundle.bundleVersion);
}

QString firmwareInstalledLabel(const FirmwareState& state) {
  if (!state.installedBundle) return catalogue().firmwareLegacy();
  return bundleStatusLabel(CatalogueProtocolTexts::of(catalogue()), *state.installedBundle);
}

QString firmwareStepText(const FirmwareState& state) {
  const AppLocalizations& t = catalogue();
  // The download index is zero-based: index 0 of 3 passes 1 and 3.
  if (state.downloadTarget) return t.firmwareDownloading(state.downloadIndex + 1, state.downloadCount);
  // A single-step flash gets an empty counter; with two or more, index 1 of 4 passes 2 and 4.
  const QString counter =
      state.stepTotal >= 2 ? t.firmwareStepCounter(state.stepIndex + 1, state.stepTotal) : QString();
  if (!state.step) return t.firmwareStepPreparing();
  switch (*state.step) {
    case FirmwareStep::switching:
      return t.firmwareStepSwitching(counter);
    case FirmwareStep::erasing:
      return t.firmwareStepErasing(counter);
    case FirmwareStep::writing:
      return t.firmwareStepWriting(counter);
    case FirmwareStep::verifying:
      // Verifying and the later steps show no counter.
      return t.firmwareStepVerifying();
    case FirmwareStep::committing:
      return t.firmwareStepCommit();
    case FirmwareStep::waitingSystem:
      return t.firmwareStepReboot();
    case FirmwareStep::reconnecting:
      return t.firmwareStepReconnect();
    case FirmwareStep::needReplug:
      return t.firmwareStepUsb();
    case FirmwareStep::finishing:
      return t.firmwareStepFinishing();
  }
  // Reached only for a step value outside the listed enumerators.
  return t.firmwareStepPreparing();
}

QString firmwarePercentText(const FirmwareState& state) {
  // overallProgress is a fraction, rounded half away from zero: 0.425 gives 43%, 0.424 gives 42%.
  return QString::number(static_cast<int>(std::lround(state.overallProgress() * 100))) + QLatin1Char('%');
}

FirmwareDialogView firmwareDialogView(const FirmwareState& state) {
  // Priority: a running flash over a failure, over success, and only then the check phase.
  if (state.updating) return FirmwareDialogView::flashing;
  if (state.failure) return FirmwareDialogView::failure;
  if (state.succeeded) return FirmwareDialogView::success;
  switch (state.checkPhase) {
    case FirmwareCheckPhase::idle:
      return FirmwareDialogView::idle;
    case FirmwareCheckPhase::checking:
      return FirmwareDialogView::checking;
    case FirmwareCheckPhase::failed:
      return FirmwareDialogView::failed;
    case FirmwareCheckPhase::done:
      break;
  }
  // A finished check shows the versions view.
  return FirmwareDialogView::versions;
}

std::vector<FirmwareDialogButton> firmwareDialogButtons(const FirmwareState& state, bool advancedExpanded,
                                                        bool hasSelection) {
  using A = FirmwareDialogAction;
  switch (firmwareDialogView(state)) {
    case FirmwareDialogView::flashing:
    case FirmwareDialogView::checking:
      return {};
    case FirmwareDialogView::failure:
      return {{A::dismiss}, {A::recheck}};
    case FirmwareDialogView::success:
      return {{A::done}};
    case FirmwareDialogView::idle:
    case FirmwareDialogView::failed:
      return {{A::retry}};
    case FirmwareDialogView::versions:
      break;
  }
  // Nothing may start a flash while a job, framing or upload runs.
  const bool free = !state.machineBusy;
  // With the advanced section open, only its own button is offered; without a selection it is a
  // disabled placeholder.
  if (advancedExpanded) {
    if (hasSelection) return {{A::flashSelected, free}};
    return {{A::selectPackage, false}};
  }
  // Repair also needs a preview bundle to flash.
  if (state.deviceIncomplete()) return {{A::repair, free && state.previewLatest() != nullptr}};
  if (state.hasUpdate()) return {{A::ignore}, {A::updateNow, free}};
  // Reflash needs a latest bundle; a preview-only update adds a second button after it.
  std::vector<FirmwareDialogButton> buttons{{A::reflash, free && state.latest() != nullptr}};
  if (state.previewOnlyUpdate()) buttons.push_back({A::updateToPreview, free});
  return buttons;
}

FirmwareCardRow firmwareCardRow(const FirmwareState& state) {
  const AppLocalizations& t = catalogue();
  // Emphasis is decided once, before the branch, so the incomplete text is bold only when an
  // update exists or the installed firmware is invalid.
  const bool emphasised = state.hasUpdate() || state.installedInvalid();
  // Missing applications and invalid firmware both show the legacy text, with the latest version
  // when there is one.
  if (state.deviceIncomplete() || state.installedInvalid()) {
    const FirmwareBundle* latest = state.latest();
    return {latest ? t.firmwareLegacyTo(firmwareBundleText(*latest)) : t.firmwareLegacy(), emphasised};
  }
  if (state.hasUpdate()) {
    return {firmwareInstalledLabel(state) + QStringLiteral(" → ") + firmwareBundleText(*state.latest()),
            emphasised};
  }
  return {firmwareInstalledLabel(state), emphasised};
}

}  // namespace orbel
