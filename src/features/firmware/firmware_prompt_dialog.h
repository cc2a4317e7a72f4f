#pragma once

#include <QDialog>

#include "core/state/cubit.h"
#include "features/firmware/firmware_screen_model.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orbel {

class FirmwareCubit;
class SettingsCubit;
class VersionTransition;

// The three firmware prompts the shell raises: update available, firmware incomplete, and the
// question whether to reflash the whole package after a failed verification. Each acts on the
// holder itself; "Update now" and "Repair firmware" open the firmware dialog, which starts
// flashing at once.
class FirmwarePromptDialog : public QDialog {
  Q_OBJECT
 public:
  FirmwarePromptDialog(FirmwarePromptKind kind, FirmwareCubit& firmware, SettingsCubit& settings,
                       QWidget* parent = nullptr);
  ~FirmwarePromptDialog() override;

  FirmwarePromptKind kind() const { return kind_; }

  // Shows the prompt of `kind` over `parent`, non-blocking; it deletes itself when closed.
  static FirmwarePromptDialog* present(FirmwarePromptKind kind, FirmwareCubit& firmware,
                                       SettingsCubit& settings, QWidget* parent);

 public:
  // Escape: for the verification question it cancels the update.
  void reject() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void build();
  void retranslate();
  void openFirmwareDialog();
  void answerRetry(bool reflash);

  FirmwarePromptKind kind_;
  FirmwareCubit& firmware_;
  SettingsCubit& settings_;
  ListenerHandle watch_;
  bool answered_ = false;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QVBoxLayout* content_ = nullptr;
  QLabel* body_ = nullptr;
  QLabel* detail_ = nullptr;
  QLabel* note_ = nullptr;
  VersionTransition* versions_ = nullptr;
  QPushButton* secondary_ = nullptr;
  QPushButton* tertiary_ = nullptr;
  QPushButton* primary_ = nullptr;
};

}  // namespace orbel
