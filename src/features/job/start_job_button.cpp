/*
 * A control that switches between an idle Start button with an upward menu and two progress cards,
 * following the runtime cubit. The constructor puts all three pages in one stacked layout, renders
 * the current state and then listens for changes. Each state is first reduced to a View, and a
 * View equal to the last one does nothing. The button and menu entries call the callbacks in
 * Actions, skipping empty ones; a language change resets the texts and forces a shown card to
 * render again.
 */
#include "features/job/start_job_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedLayout>
#include <QStringList>
#include <QToolButton>
#include <algorithm>

#include "core/theme/app_colors.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/job/offline_job_card.h"
#include "l10n/app_localizations.h"

namespace orbel {

// Only the fields the page choice and the cards depend on are copied; machine stays empty when the
// state carries no status.
StartJobButton::View StartJobButton::View::of(const GrblRuntimeState& s) {
  View v;
  v.streaming = s.streaming;
  v.paused = s.paused;
  v.done = s.streamDone;
  v.inFlight = s.streamInFlight;
  v.total = s.streamTotal;
  v.doneChars = s.streamDoneChars;
  v.inFlightChars = s.streamInFlightChars;
  v.totalChars = s.streamTotalChars;
  v.outcome = s.streamOutcome;
  v.failure = s.streamFailure;
  v.refused = s.streamRefused;
  v.attached = s.attached;
  v.phase = s.offlinePhase;
  v.acked = s.offlineAcked;
  v.sent = s.offlineSent;
  v.offlineTotal = s.offlineTotal;
  v.drops = s.offlineDropCount;
  v.retransmits = s.offlineRetransmits;
  v.reconnects = s.offlineReconnects;
  v.workDone = s.offlineWorkDone;
  v.workTotal = s.offlineWorkTotal;
  v.workState = s.offlineWorkState;
  v.offlinePaused = s.offlinePaused;
  v.suspended = s.offlineSuspended;
  v.workStarted = s.offlineWorkStarted;
  v.adopted = s.offlineAdopted;
  v.speed = s.offlineSpeed;
  v.error = s.offlineError;
  v.notice = s.offlineNotice;
  if (s.status) v.machine = s.status->state;
  return v;
}

StartJobButton::StartJobButton(GrblRuntimeCubit& runtime, Actions actions, OnlineProgressCard::Now now,
                               QWidget* parent)
    : QWidget(parent), runtime_(runtime), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("StartJobButton"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  // Without a constraint the layout does not fix this widget to its largest page; sizeHint gives
  // the size of the page shown instead.
  stack_->setSizeConstraint(QLayout::SetNoConstraint);

  idle_ = new QWidget(this);
  idle_->setObjectName(QStringLiteral("StartJobIdle"));
  auto* row = new QHBoxLayout(idle_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  const QString green = AppColors::of().success.name();
  start_ = new QToolButton(idle_);
  start_->setObjectName(QStringLiteral("startJobStart"));
  start_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  start_->setIcon(appIcon(AppIcon::play, Qt::white));
  start_->setIconSize(QSize(22, 22));
  start_->setMinimumHeight(44);
  start_->setStyleSheet(
      QStringLiteral("QToolButton { background: %1; color: white; font-weight: 600; border: none; "
                     "border-top-left-radius: 22px; border-bottom-left-radius: 22px; "
                     "padding: 0 18px; }")
          .arg(green));
  connect(start_, &QToolButton::clicked, this, [this] {
    if (actions_.start) actions_.start();
  });
  row->addWidget(start_);
  more_ = new QToolButton(idle_);
  more_->setObjectName(QStringLiteral("startJobMenu"));
  more_->setIcon(appIcon(AppIcon::expandLess, Qt::white));
  more_->setIconSize(QSize(22, 22));
  more_->setMinimumSize(40, 44);
  more_->setStyleSheet(
      QStringLiteral("QToolButton { background: %1; border: none; border-top-right-radius: 22px; "
                     "border-bottom-right-radius: 22px; padding: 0 8px; }")
          .arg(green));
  connect(more_, &QToolButton::clicked, this, &StartJobButton::openMenu);
  row->addWidget(more_);
  stack_->addWidget(idle_);

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("startJobMenuPopup"));
  // Each entry keeps a pointer to an Actions member, so the callback is looked up when triggered
  // and an empty one is skipped. The object name identifies the entry for retranslate, which
  // supplies the text left empty here.
  const auto entry = [this](const char* name, std::function<void()> StartJobButton::Actions::*member) {
    QAction* action = menu_->addAction(QString());
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, member] {
      if (actions_.*member) (actions_.*member)();
    });
    return action;
  };
  entry("startJobSendToDevice", &Actions::sendToDevice);
  entry("startJobSaveToFile", &Actions::saveToFile);
  entry("homePagePositionPreview", &Actions::positionPreview);
  menu_->addSeparator();
  entry("jobSettingsTitle", &Actions::jobSettings);

  online_ = new OnlineProgressCard(runtime_, std::move(now), this);
  stack_->addWidget(online_);
  offline_ = new OfflineJobCard(runtime_, this);
  stack_->addWidget(offline_);

  // retranslate needs the menu entries built, since it finds them by object name; rendering before
  // listening shows the present state without waiting for a change.
  retranslate();
  render(runtime_.state());
  listener_ = runtime_.listen([this](const GrblRuntimeState& state) { render(state); });
}

StartJobButton::~StartJobButton() = default;

void StartJobButton::render(const GrblRuntimeState& state) {
  View view = View::of(state);
  // An unchanged view returns early, which also skips the size updates below.
  if (view_ && *view_ == view) return;
  view_ = std::move(view);
  // Order decides: streaming beats an offline phase, and an offline phase beats an online card
  // that OnlineProgressCard::shows still keeps after streaming; streaming with an offline phase
  // set shows the online card.
  Shown next = Shown::idle;
  if (state.streaming) {
    next = Shown::online;
  } else if (state.offlinePhase != OfflineJobPhase::none) {
    next = Shown::offline;
  } else if (OnlineProgressCard::shows(state)) {
    next = Shown::online;
  }
  // Only the chosen card is rendered; a hidden card keeps its last rendering until it is chosen
  // again.
  if (next == Shown::online) online_->render(state);
  if (next == Shown::offline) offline_->render(state);
  if (next != shown_) {
    shown_ = next;
    stack_->setCurrentWidget(next == Shown::idle     ? idle_
                             : next == Shown::online ? static_cast<QWidget*>(online_)
                                                     : offline_);
  }
  // The size hint follows the current page, so the geometry is refreshed after every real change.
  updateGeometry();
  adjustSize();
}

QSize StartJobButton::sizeHint() const {
  QWidget* current = stack_->currentWidget();
  if (!current) return {};
  QSize hint = current->sizeHint();
  // For a page whose height depends on its width, the hinted width is clamped to the page's limits
  // and the height taken for that width.
  if (current->hasHeightForWidth()) {
    const int width = std::clamp(hint.width(), current->minimumWidth(), current->maximumWidth());
    hint = QSize(width, current->heightForWidth(width));
  }
  return hint;
}

void StartJobButton::openMenu() {
  // Above the control: the control sits at the bottom of the window.
  const QSize size = menu_->sizeHint();
  // The menu opens 4 px above the control; left to right its right edge lines up with the
  // control's right edge, right to left the left edges line up.
  const QPoint at = mapToGlobal(
      QPoint(layoutDirection() == Qt::RightToLeft ? 0 : width() - size.width(), -size.height() - 4));
  menu_->popup(at);
}

void StartJobButton::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  start_->setText(l10n.startJobStart());
  // The arrow's tooltip and accessible name list all four entries joined with the locale's list
  // separator.
  const QString entries = QStringList{l10n.startJobSendToDevice(), l10n.startJobSaveToFile(),
                                      l10n.homePagePositionPreview(), l10n.jobSettingsTitle()}
                              .join(l10n.listSeparator());
  more_->setToolTip(entries);
  more_->setAccessibleName(entries);
  menu_->setAccessibleDescription(l10n.startJobMenuCloseLabel());
  for (QAction* action : menu_->actions()) {
    const QString name = action->objectName();
    if (name == QLatin1String("startJobSendToDevice")) action->setText(l10n.startJobSendToDevice());
    if (name == QLatin1String("startJobSaveToFile")) action->setText(l10n.startJobSaveToFile());
    if (name == QLatin1String("homePagePositionPreview")) action->setText(l10n.homePagePositionPreview());
    if (name == QLatin1String("jobSettingsTitle")) action->setText(l10n.jobSettingsTitle());
  }
}

void StartJobButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    retranslate();
    if (shown_ != Shown::idle) {
      // Clearing the cached view defeats the equality check in render, so the shown card redraws
      // its texts in the new language although the state is unchanged; the idle page needs nothing
      // beyond retranslate.
      view_.reset();
      render(runtime_.state());
    }
  }
  QWidget::changeEvent(event);
}

}  // namespace orbel
