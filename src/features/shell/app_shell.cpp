/*
 * Builds the main window content: a navigation rail or bottom bar that switches between four pages
 * held in a stack, plus the reactions that concern the whole program. The constructor lays out the
 * widgets, creates the pages, wires navigation, keyboard and back input to selectPage and
 * handleBack, and subscribes to the connection and update holders. Each connection notification
 * goes through onConnection, which updates the indicator every time but calls onPhaseChanged only
 * when the phase differs from the last one seen. Width changes pick the navigation layout in
 * applyNavLayout, and confirmClose guards quitting while the runtime or firmware holder is busy.
 */
#include "features/shell/app_shell.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <QDir>
#include "core/async/detached.h"
#include "core/settings/settings_cubit.h"
#include "core/state/holder_registry.h"
#include "core/theme/app_colors.h"
#include "core/ui/choice_dialog.h"
#include "core/ui/notice_bar.h"
#include "features/app_update/app_channel.h"
#include "features/app_update/app_update_cubit.h"
#include "features/device/connection_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/firmware/firmware_cubit.h"
#include "features/firmware/firmware_prompt_dialog.h"
#include "features/firmware/firmware_prompt_presenter.h"
#include "features/home/home_page.h"
#include "features/shell/connection_indicator.h"
#include "features/shell/navigation_bar.h"
#include "features/shell/shell_pages.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// The order here is the page order. Index i is the Page enum value i, the stack index from
// buildPages and the label at i in retranslate, so all four lists must change together.
const std::vector<NavigationBar::Destination>& destinations() {
  // A function-local static, so the list is built once and both bars get the same entries.
  static const std::vector<NavigationBar::Destination> list = {
      {QStringLiteral("home"), AppIcon::home},
      {QStringLiteral("device"), AppIcon::deviceHub},
      {QStringLiteral("settings"), AppIcon::settings},
      {QStringLiteral("about"), AppIcon::info}};
  return list;
}

}  // namespace

AppShell::AppShell(HolderRegistry& holders, QWidget* parent)
    : QWidget(parent),
      holders_(holders),
      connection_(holders.get<ConnectionCubit>()),
      runtime_(holders.get<GrblRuntimeCubit>()),
      firmware_(holders.get<FirmwareCubit>()),
      updates_(holders.get<AppUpdateCubit>()) {
  setObjectName(QStringLiteral("AppShell"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  // The rail and the bottom bar both exist for the shell's whole life. applyNavLayout only chooses
  // which one shows, and selectPage keeps both checked on the same page.
  rail_ = new NavigationBar(NavigationBar::Kind::rail, destinations(), this);
  indicator_ = new ConnectionIndicator(rail_);
  rail_->setTrailing(indicator_);
  row->addWidget(rail_);
  divider_ = new QFrame(this);
  divider_->setObjectName(QStringLiteral("ShellDivider"));
  divider_->setAttribute(Qt::WA_StyledBackground);
  divider_->setFixedWidth(1);
  row->addWidget(divider_);
  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("ShellPages"));
  // Stretch factor 1 gives the page stack all the width left over by the rail and the one-pixel
  // divider.
  row->addWidget(stack_, 1);
  column->addLayout(row, 1);
  bottomBar_ = new NavigationBar(NavigationBar::Kind::bottom, destinations(), this);
  column->addWidget(bottomBar_);

  // The pages must exist before the bars' selected signals are wired, because selectPage ignores
  // indexes beyond pages_.
  buildPages();
  connect(rail_, &NavigationBar::selected, this, &AppShell::selectPage);
  connect(bottomBar_, &NavigationBar::selected, this, &AppShell::selectPage);
  connect(indicator_, &ConnectionIndicator::clicked, this, [this] { selectPage(devicePage); });

  // Ctrl+1 … Ctrl+4 reach the pages from the keyboard; the platform's back keys go back.
  for (int i = 0; i < 4; ++i) {
    // For i from 0 to 3 this binds Ctrl+1 to Ctrl+4 to pages 0 to 3: Home, Device, Settings,
    // About.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), this);
    connect(shortcut, &QShortcut::activated, this, [this, i] { selectPage(i); });
  }
  auto* back = new QShortcut(QKeySequence::Back, this);
  connect(back, &QShortcut::activated, this, [this] { handleBack(); });
  // A second shortcut for the dedicated Back key, beside the platform's standard back sequence
  // above.
  auto* backKey = new QShortcut(QKeySequence(Qt::Key_Back), this);
  connect(backKey, &QShortcut::activated, this, [this] { handleBack(); });

  if (AppChannel::current().isDebug()) {
    channelBadge_ = new QLabel(AppChannel::current().display(), this);
    channelBadge_->setObjectName(QStringLiteral("ChannelVersionBadge"));
    // The badge ignores the mouse, so clicks over it still reach the page underneath.
    channelBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    channelBadge_->adjustSize();
  }
  notices_ = new NoticeBar(this);
  // The update, repair and reflash questions of the firmware holder.
  firmwarePrompts_ = new FirmwarePromptPresenter(firmware_, holders.get<SettingsCubit>(), this);
  // A settings file that could not be read was set aside: say so once, and where it went.
  if (const std::optional<QString> backup = holders.get<SettingsCubit>().takeUnreadableSettingsBackup()) {
    notices_->showNotice(AppLocalizations::of().settingsResetNotice(QDir::toNativeSeparators(*backup)),
                         kSettingsResetNoticeDuration);
  }

  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppShell::onApplicationState);
  connectionListener_ =
      connection_.listen([this](const DeviceConnectionState& state) { onConnection(state); });
  updatesListener_ = updates_.listen([this](const AppUpdateState& state) { onUpdates(state); });

  // These calls run in order: Home is shown with both bars checked, labels are set, the layout is
  // picked from the current width, then the current connection and update states are applied as if
  // just notified. Because lastPhase_ starts empty, this first onConnection always reaches
  // onPhaseChanged.
  selectPage(homePage);
  retranslate();
  applyNavLayout();
  onConnection(connection_.state());
  onUpdates(updates_.state());
}

AppShell::~AppShell() = default;

void AppShell::buildPages() {
  pages_ = {makeHomePage(holders_, stack_), makeDevicePage(holders_, stack_),
            makeSettingsPage(holders_, stack_), makeAboutPage(holders_, stack_)};
  for (QWidget* page : pages_) stack_->addWidget(page);
}

int AppShell::currentPage() const {
  return stack_->currentIndex();
}

void AppShell::selectPage(int index) {
  // Indexes out of range, such as -1 or 4, are ignored, so callers need no check of their own.
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  stack_->setCurrentIndex(index);
  // Both bars are updated, including the hidden one, so switching layout on a resize keeps the
  // right destination checked.
  rail_->setCurrent(index);
  bottomBar_->setCurrent(index);
}

bool AppShell::handleBack() {
  if (currentPage() != homePage) {
    selectPage(homePage);
    return true;
  }
  // Reached only on Home. The page gets a say only if it implements BackHandler; otherwise, or if
  // it declines, leaveRequested is emitted and false is returned.
  if (auto* handler = dynamic_cast<BackHandler*>(pages_[homePage]); handler && handler->handleBack())
    return true;
  Q_EMIT leaveRequested();
  return false;
}

void AppShell::openFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  // If the Home slot does not hold a HomePage, the paths are dropped and the page does not change.
  auto* home = qobject_cast<HomePage*>(pages_[homePage]);
  if (!home) return;
  selectPage(homePage);
  home->openFiles(paths);
}

bool AppShell::confirmClose() {
  const CloseRisk risk = closeRiskFor(runtime_.state(), firmware_.state());
  // With nothing at risk the window closes at once and no dialog appears.
  if (risk == CloseRisk::none) return true;
  // The QPointer turns null if the dialog is deleted while exec runs. The answer is then empty,
  // which counts as staying.
  QPointer<ChoiceDialog> dialog = makeQuitDialog(window(), risk);
  dialog->exec();
  const QString answer = dialog ? dialog->answer() : QString();
  delete dialog;
  if (answer != QLatin1String("quit")) return false;
  // Leave the machine still and the beam off where the program can still see to it.
  switch (closeRiskFor(runtime_.state(), firmware_.state())) {
    case CloseRisk::streaming:
      runtime_.cancelStream();
      break;
    case CloseRisk::framing:
      // Stopping the framing preview runs asynchronously and is left to finish on its own; closing
      // does not wait for it.
      runDetached(runtime_.stopJogPreview());
      break;
    case CloseRisk::uploading:
      runtime_.cancelOfflineUpload();
      break;
    // A running flash is left alone, and the window still closes.
    case CloseRisk::flashing:
    case CloseRisk::none:
      break;
  }
  return true;
}

void AppShell::onConnection(const DeviceConnectionState& state) {
  // The indicator follows every notification; everything below runs only once for each distinct
  // phase.
  indicator_->setPhase(state.phase);
  if (lastPhase_ == state.phase) return;
  lastPhase_ = state.phase;
  onPhaseChanged(state);
}

void AppShell::onPhaseChanged(const DeviceConnectionState& state) {
  // The retry and profile-refresh actions handed to the runtime capture the connection holder by
  // pointer, so they reach that holder for as long as the runtime keeps them.
  ConnectionCubit* connection = &connection_;
  runtime_.setConnectionActions([connection] { runDetached(connection->retryLast()); },
                                [connection] { connection->notifyProfileRefreshed(); });
  switch (state.phase) {
    case ConnectionPhase::connected: {
      // A reconnect question still open from a lost link is dismissed once the link is back.
      if (disconnectDialog_) disconnectDialog_->close();
      const std::shared_ptr<DeviceSession> session = connection_.session();
      // Without a session the connected phase is not acted on: no page switch, no notice and no
      // attach.
      if (!session) return;
      selectPage(homePage);
      notices_->showNotice(AppLocalizations::of().deviceConnectedSnack(), kConnectedNoticeDuration);
      // When GRBL is reported unavailable, the runtime is detached instead of being attached to
      // this session.
      if (state.grblUnavailable()) {
        runtime_.detach();
      } else {
        runtime_.attach(session.get());
      }
      return;
    }
    case ConnectionPhase::disconnected: {
      // An offline upload resumes on the new link by itself, and a flash restarts the board on
      // purpose: neither wants the runtime detached or a question in its way.
      if (!lostLinkOffersReconnect(runtime_.state(), firmware_.state())) return;
      runtime_.detach();
      runDetached(connection_.disposeSession());
      // disconnectDialog_ guards a dialog that deletes itself when closed. It is non-null only
      // while that question is showing, so a second loss does not stack another dialog.
      if (disconnectDialog_) return;
      disconnectDialog_ = askToReconnect(window(), [connection](bool reconnect) {
        if (reconnect) runDetached(connection->retryLast());
      });
      return;
    }
    case ConnectionPhase::idle:
    case ConnectionPhase::error:
      // Idle and error leave no session to drive, so the runtime lets go. Connecting changes
      // nothing until the outcome is known.
      runtime_.detach();
      return;
    case ConnectionPhase::connecting:
      return;
  }
}

void AppShell::onUpdates(const AppUpdateState& state) {
  if (!state.shouldPrompt()) return;
  // The entry is copied, so the deferred lambda does not depend on a state that may be replaced
  // before it runs.
  const AppUpdateEntry target = *state.promptTarget();
  // Out of the notification: consuming the prompt changes the state again.
  QTimer::singleShot(0, this, [this, target] {
    // Checked again because another notification may have consumed the prompt before this deferred
    // call ran, which would otherwise open the dialog twice.
    if (!updates_.state().shouldPrompt()) return;
    updates_.consumePrompt();
    openUpdatePrompt(window(), holders_, target, false);
  });
}

void AppShell::onApplicationState(Qt::ApplicationState state) {
  if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) {
    // Both suspended and hidden count as background; the inactive state is not passed on at all.
    runtime_.onAppBackground();
  } else if (state == Qt::ApplicationActive) {
    runtime_.onAppForeground();
  }
}

void AppShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyNavLayout();
  if (channelBadge_) {
    channelBadge_->adjustSize();
    // The badge sits centred, 4 pixels above the bottom bar when that bar shows, otherwise 4
    // pixels above the window's lower edge. For example, with a width of 800 and a badge 120 wide,
    // x = (800 - 120) / 2 = 340.
    const int bottom = bottomBar_->isVisible() ? bottomBar_->height() : 0;
    channelBadge_->move((width() - channelBadge_->width()) / 2,
                        height() - bottom - channelBadge_->height() - 4);
    // Raised so the pages and bars laid out beneath it do not cover it.
    channelBadge_->raise();
  }
}

void AppShell::applyNavLayout() {
  navLayout_ = shellNavLayoutFor(width());
  // The bottom-bar layout hides the rail and its divider. Either rail layout hides the bottom bar,
  // and only the extended rail shows labels beside the icons.
  const bool bottom = navLayout_ == ShellNavLayout::bottomBar;
  rail_->setVisible(!bottom);
  divider_->setVisible(!bottom);
  bottomBar_->setVisible(bottom);
  rail_->setExtended(navLayout_ == ShellNavLayout::extendedRail);
}

void AppShell::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

void AppShell::mousePressEvent(QMouseEvent* event) {
  // The mouse's back button acts like the keyboard back shortcuts and is not passed on.
  if (event->button() == Qt::BackButton) {
    handleBack();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void AppShell::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  // The four labels follow the same order as destinations().
  const QStringList labels = {l10n.navHome(), l10n.navDevice(), l10n.navSettings(), l10n.navAbout()};
  rail_->setLabels(labels);
  bottomBar_->setLabels(labels);
}

}  // namespace orbel
