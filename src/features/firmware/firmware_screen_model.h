#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "features/firmware/firmware_state.h"

namespace orbel {

// What the firmware screens show and offer for a holder state, kept out of the widgets so it is
// testable without a window. Texts come from the installed message catalogue.

// The prompt the shell raises on a change of the firmware state.
enum class FirmwarePromptKind { verifyRetry, repair, update };

// The prompt for the move from `before` to `now`, or none: the verification question when a
// retry reason just appeared; otherwise, when the device just became incomplete (after a check)
// or shouldPrompt just turned true, the repair prompt with missing applications, else the update
// prompt. Nothing but the verification question while the machine works.
std::optional<FirmwarePromptKind> firmwarePromptFor(const FirmwareState& before, const FirmwareState& now);

// A bundle's channel version text in the user's language.
QString firmwareBundleText(const FirmwareBundle& bundle);
// The installed bundle's label, or "Outdated firmware" when none is installed or it is legacy.
QString firmwareInstalledLabel(const FirmwareState& state);
// The line over the progress bar: the download counter, or the updater's step with its counter.
QString firmwareStepText(const FirmwareState& state);
// overallProgress as a whole percentage, "42%".
QString firmwarePercentText(const FirmwareState& state);

// The body of the firmware dialog.
enum class FirmwareDialogView { flashing, failure, success, idle, checking, failed, versions };
FirmwareDialogView firmwareDialogView(const FirmwareState& state);

enum class FirmwareDialogAction {
  dismiss,          // commonClose on a failure: back to the versions view
  recheck,          // dismiss and check
  done,             // dismiss and close the dialog
  retry,            // check
  flashSelected,    // flash the bundle chosen in the advanced section
  selectPackage,    // placeholder while nothing is chosen (always disabled)
  repair,           // flash previewLatest
  ignore,           // ignoreCurrent and close
  updateNow,        // flash latest
  reflash,          // flash latest
  updateToPreview,  // flash previewLatest
};

struct FirmwareDialogButton {
  FirmwareDialogAction action;
  bool enabled = true;
  bool operator==(const FirmwareDialogButton&) const = default;
};

// The dialog's buttons, in order; the first matching state row decides. Buttons that would start
// a flash are disabled while the machine works.
std::vector<FirmwareDialogButton> firmwareDialogButtons(const FirmwareState& state, bool advancedExpanded,
                                                        bool hasSelection);

// The firmware card's bundle row after a check: its text and whether it is shown in bold.
struct FirmwareCardRow {
  QString text;
  bool emphasised = false;
};
FirmwareCardRow firmwareCardRow(const FirmwareState& state);

}  // namespace orbel
