#pragma once

#include <QObject>
#include <QPointer>

#include "core/state/cubit.h"
#include "features/firmware/firmware_state.h"

class QWidget;

namespace orbel {

class FirmwareCubit;
class FirmwarePromptDialog;
class SettingsCubit;

// The shell's reaction to the firmware holder: follows its state and raises the verification
// question, the repair prompt or the update prompt over the main window when one is due.
class FirmwarePromptPresenter : public QObject {
  Q_OBJECT
 public:
  FirmwarePromptPresenter(FirmwareCubit& firmware, SettingsCubit& settings, QWidget* window);
  ~FirmwarePromptPresenter() override;

  // The prompt on screen, if any.
  FirmwarePromptDialog* current() const { return current_; }

 private:
  void onState(const FirmwareState& state);

  FirmwareCubit& firmware_;
  SettingsCubit& settings_;
  QWidget* window_;
  FirmwareState previous_;
  QPointer<FirmwarePromptDialog> current_;
  ListenerHandle watch_;
};

}  // namespace orbel
