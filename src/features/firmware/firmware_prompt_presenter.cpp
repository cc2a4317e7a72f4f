/*
 * Watches the firmware holder, compares each new state with the previous one through
 * firmwarePromptFor, and keeps at most one prompt open over the main window. previous_ starts as
 * the state at construction, so the first notification is judged against it. current_ is a
 * QPointer and becomes null by itself when a self-deleting prompt closes.
 */
#include "features/firmware/firmware_prompt_presenter.h"

#include <QWidget>

#include "features/firmware/firmware_cubit.h"
#include "features/firmware/firmware_prompt_dialog.h"
#include "features/firmware/firmware_screen_model.h"

namespace orbel {

FirmwarePromptPresenter::FirmwarePromptPresenter(FirmwareCubit& firmware, SettingsCubit& settings,
                                                 QWidget* window)
    : QObject(window),
      firmware_(firmware),
      settings_(settings),
      window_(window),
      previous_(firmware.state()) {
  watch_ = firmware_.listen([this](const FirmwareState& state) { onState(state); });
}

FirmwarePromptPresenter::~FirmwarePromptPresenter() = default;

void FirmwarePromptPresenter::onState(const FirmwareState& state) {
  const FirmwareState before = std::exchange(previous_, state);
  const std::optional<FirmwarePromptKind> kind = firmwarePromptFor(before, state);
  if (!kind) return;
  // A newer prompt replaces one still open (the verification question above all).
  if (current_ && current_->kind() != FirmwarePromptKind::verifyRetry) {
    current_->close();
    current_ = nullptr;
  }
  // An open verification question stays, and the new prompt is dropped.
  if (current_) return;
  // Only the update prompt is marked as consumed on the holder before it is shown.
  if (*kind == FirmwarePromptKind::update) firmware_.consumePrompt();
  current_ = FirmwarePromptDialog::present(*kind, firmware_, settings_, window_);
}

}  // namespace orbel
