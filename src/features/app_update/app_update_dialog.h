#pragma once

#include <QDialog>

#include "core/state/cubit.h"
#include "features/app_update/app_update_entry.h"
#include "features/app_update/app_update_state.h"

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace orbel {

class AppUpdateCubit;
class VersionTransition;

// The application update prompt for one target: the versions, the release date and notes, skip,
// later, the browser download and one-click installation; in internal mode the warning about a
// debug build. While an installation runs the same dialog shows its progress (download with
// cancel, installer start, failure).
class AppUpdateDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Mode { normal, internal };

  AppUpdateDialog(AppUpdateCubit& updates, AppUpdateEntry target, Mode mode, QWidget* parent = nullptr);
  ~AppUpdateDialog() override;

  // Opens the prompt over `parent`, non-blocking; it deletes itself when closed.
  static AppUpdateDialog* present(AppUpdateCubit& updates, AppUpdateEntry target, Mode mode, QWidget* parent);

  // Percentage text of a download: whole percent when the size is known, else none.
  static std::optional<int> downloadPercent(const AppUpdateState& state);

 public:
  // Escape: cancels a running download; closes otherwise, except while the installer starts.
  void reject() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void build();
  void render(bool retranslated = false);
  void renderPrompt();
  void renderInstall(const AppUpdateState& state);
  void rebuildButtons(bool installView, InstallPhase phase);
  QPushButton* addButton(const char* name, const QString& text);
  void openWebsite();

  AppUpdateCubit& updates_;
  AppUpdateEntry target_;
  Mode mode_;
  ListenerHandle watch_;
  bool oneClick_;
  std::optional<std::pair<bool, InstallPhase>> shownButtons_;

  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  VersionTransition* versions_ = nullptr;
  QLabel* releaseDate_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* internalText_ = nullptr;
  QLabel* internalWarning_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* installText_ = nullptr;
  QLabel* installHint_ = nullptr;
  QPushButton* useBrowser_ = nullptr;
  QLabel* notice_ = nullptr;
  QHBoxLayout* buttons_ = nullptr;
};

}  // namespace orbel
