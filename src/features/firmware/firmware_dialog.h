#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

#include "core/state/cubit.h"
#include "features/firmware/firmware_catalog_bundle.h"
#include "features/firmware/firmware_screen_model.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace orbel {

class FirmwareCubit;
class FirmwareVersionRow;
class SettingsCubit;

// Where checking and flashing are followed: the versions on offer with the update, repair and
// reflash choices, an advanced section to flash any package, the flash with its step, progress
// and log, and its outcome. It cannot be closed while a flash runs.
class FirmwareDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 460;

  // startAtOnce: after the first frame, flash the latest bundle when there is one.
  FirmwareDialog(FirmwareCubit& firmware, SettingsCubit& settings, bool startAtOnce,
                 QWidget* parent = nullptr);
  ~FirmwareDialog() override;

  // Opens the dialog over `parent`, non-blocking; it deletes itself when closed.
  static FirmwareDialog* present(FirmwareCubit& firmware, SettingsCubit& settings, bool startAtOnce,
                                 QWidget* parent);

  const std::optional<FirmwareBundle>& selectedBundle() const { return selected_; }

 public:
  // Escape and the close button; ignored while a flash runs.
  void reject() override;

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void build();
  QWidget* buildVersionsPage();
  void render(bool retranslated = false);
  void renderFlashing(const FirmwareState& state);
  void renderVersions(const FirmwareState& state);
  void renderLog(const QStringList& log);
  void renderButtons(const FirmwareState& state, bool retranslated);
  void fillPackages(const FirmwareState& state);
  void act(FirmwareDialogAction action);
  void startFlash(const FirmwareBundle* bundle);

  FirmwareCubit& firmware_;
  SettingsCubit& settings_;
  bool startAtOnce_;
  bool started_ = false;
  bool advancedExpanded_ = false;
  bool replugAsked_ = false;
  std::optional<FirmwareBundle> selected_;
  ListenerHandle watch_;
  QStringList shownLog_;
  std::vector<FirmwareDialogButton> shownButtons_;

  QLabel* title_ = nullptr;
  QToolButton* close_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  // flashing
  QLabel* stepText_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* percent_ = nullptr;
  QLabel* flashWarning_ = nullptr;
  QLabel* replugHint_ = nullptr;
  // failure, success, idle, checking, failed
  QLabel* failureText_ = nullptr;
  QLabel* doneText_ = nullptr;
  FirmwareVersionRow* doneVersions_ = nullptr;
  QLabel* idleHint_ = nullptr;
  QLabel* checkingText_ = nullptr;
  QLabel* checkError_ = nullptr;
  // versions
  QLabel* versionsNote_ = nullptr;
  FirmwareVersionRow* versionRow_ = nullptr;
  QLabel* releaseNote_ = nullptr;
  QLabel* previewLine_ = nullptr;
  QLabel* busyNote_ = nullptr;
  QToolButton* advancedToggle_ = nullptr;
  QWidget* advanced_ = nullptr;
  QLabel* advancedHint_ = nullptr;
  QLabel* noPackage_ = nullptr;
  QLabel* packageLabel_ = nullptr;
  QComboBox* packages_ = nullptr;
  QCheckBox* eraseGrbl_ = nullptr;
  QLabel* eraseGrblHint_ = nullptr;
  // shared
  QPlainTextEdit* log_ = nullptr;
  QHBoxLayout* buttons_ = nullptr;
};

}  // namespace orbel
