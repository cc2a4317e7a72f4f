#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <chrono>
#include <optional>

#include "core/state/cubit.h"
#include "features/device/connection_phase.h"
#include "features/shell/shell_rules.h"

class QLabel;
class QStackedWidget;

namespace orbel {

class AppUpdateCubit;
class AppUpdateState;
class ConnectionCubit;
class ConnectionIndicator;
class DeviceSession;
class FirmwareCubit;
class FirmwarePromptPresenter;
class GrblRuntimeCubit;
class HolderRegistry;
class NavigationBar;
class NoticeBar;
struct DeviceConnectionState;

// The home screen of the program: the four pages (kept alive in a stack, so switching keeps
// their state), the navigation between them, and the reactions that concern the whole program:
// a device connected or lost, an update to announce, quitting while the machine works.
class AppShell : public QWidget {
  Q_OBJECT
 public:
  enum Page { homePage = 0, devicePage = 1, settingsPage = 2, aboutPage = 3 };
  static constexpr std::chrono::milliseconds kConnectedNoticeDuration{2000};
  static constexpr std::chrono::milliseconds kSettingsResetNoticeDuration{15000};

  explicit AppShell(HolderRegistry& holders, QWidget* parent = nullptr);
  ~AppShell() override;

  int currentPage() const;
  void selectPage(int index);
  QWidget* page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
  ShellNavLayout navLayout() const { return navLayout_; }
  ConnectionIndicator* indicator() const { return indicator_; }
  NoticeBar& notices() const { return *notices_; }

  // The back action: another page goes back to Home; on Home the page may consume it; otherwise
  // the program is asked to leave (leaveRequested). Returns true when consumed without leaving.
  bool handleBack();

  // Asks before quitting while work would be cut off mid-way, and stops what it safely can when
  // the user quits anyway. True when the window may close.
  bool confirmClose();

  // Files handed to the program from outside (its command line): Home takes them as a drop.
  void openFiles(const QStringList& paths);

 Q_SIGNALS:
  void leaveRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void buildPages();
  void retranslate();
  void applyNavLayout();
  void onConnection(const DeviceConnectionState& state);
  void onPhaseChanged(const DeviceConnectionState& state);
  void onUpdates(const AppUpdateState& state);
  void onApplicationState(Qt::ApplicationState state);

  HolderRegistry& holders_;
  ConnectionCubit& connection_;
  GrblRuntimeCubit& runtime_;
  FirmwareCubit& firmware_;
  AppUpdateCubit& updates_;
  std::array<QWidget*, 4> pages_{};
  QStackedWidget* stack_;
  NavigationBar* rail_;
  NavigationBar* bottomBar_;
  QWidget* divider_;
  ConnectionIndicator* indicator_;
  QLabel* channelBadge_ = nullptr;
  NoticeBar* notices_;
  FirmwarePromptPresenter* firmwarePrompts_;
  ShellNavLayout navLayout_ = ShellNavLayout::extendedRail;
  std::optional<ConnectionPhase> lastPhase_;
  QPointer<QWidget> disconnectDialog_;
  ListenerHandle connectionListener_;
  ListenerHandle updatesListener_;
};

}  // namespace orbel
