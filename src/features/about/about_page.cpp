/*
 * Builds the About page (title, tinted icon, name, version, description and an UpdateCheckButton)
 * and keeps the button in step with AppUpdateCubit through a listener that calls render on each
 * state change. A tap runs the normal check and then opens the prompt or shows a notice; holding
 * the button for kHoldForInternal starts the internal debug-build check instead, and
 * heldLongEnough_ makes the click that follows that hold do nothing. Both checks run as detached
 * coroutines holding a copy of alive_, which the destructor clears, so a check that ends after the
 * page is gone returns without touching it.
 */
#include "features/about/about_page.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <utility>

#include "core/async/detached.h"
#include "core/ui/app_icons.h"
#include "core/ui/notice_bar.h"
#include "core/ui/screen_timers.h"
#include "features/about/update_check_button.h"
#include "features/app_update/app_channel.h"
#include "features/app_update/app_update_cubit.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// A dot marks a known update only while nothing else is going on with it.
bool showsBadge(const AppUpdateState& state) {
  // For example, a known latest target gives no dot while a check runs or while a prompt is due,
  // and the dot comes back once both are over and the target is still set.
  return state.latestTarget().has_value() && state.phase() != AppUpdatePhase::checking &&
         !state.shouldPrompt();
}

}  // namespace

AboutPage::AboutPage(AppUpdateCubit& updates, PromptOpener openPrompt, QWidget* parent)
    : QWidget(parent), updates_(updates), openPrompt_(std::move(openPrompt)), holdTimer_(makeScreenTimer()) {
  setObjectName(QStringLiteral("AboutPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 16, 24, 24);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("PageTitle"));
  QFont titleFont = title_->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
  title_->setFont(titleFont);
  outer->addWidget(title_);

  auto* column = new QVBoxLayout;
  column->setSpacing(12);
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("AboutIcon"));
  icon_->setAlignment(Qt::AlignCenter);
  icon_->setFixedSize(72, 72);
  column->addWidget(icon_, 0, Qt::AlignHCenter);
  name_ = new QLabel(QStringLiteral("Ruva Orbel"), this);
  name_->setObjectName(QStringLiteral("AboutName"));
  name_->setAlignment(Qt::AlignCenter);
  QFont nameFont = name_->font();
  nameFont.setPointSizeF(nameFont.pointSizeF() * 2);
  nameFont.setWeight(QFont::Bold);
  name_->setFont(nameFont);
  column->addWidget(name_);
  version_ = new QLabel(this);
  version_->setObjectName(QStringLiteral("AboutVersion"));
  version_->setAlignment(Qt::AlignCenter);
  version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(version_);
  button_ = new UpdateCheckButton(this);
  column->addWidget(button_, 0, Qt::AlignHCenter);
  description_ = new QLabel(this);
  description_->setObjectName(QStringLiteral("AboutDescription"));
  description_->setAlignment(Qt::AlignCenter);
  description_->setWordWrap(true);
  column->addWidget(description_);

  // Stretch 1 above and 2 below the column puts one third of the spare height above it and two
  // thirds below.
  outer->addStretch(1);
  outer->addLayout(column);
  outer->addStretch(2);

  connect(button_, &QPushButton::pressed, this, &AboutPage::onPressed);
  connect(button_, &QPushButton::released, this, &AboutPage::onReleased);
  connect(button_, &QPushButton::clicked, this, &AboutPage::onClicked);
  // The listener only reports later changes, so render also runs once with the current state;
  // retranslate runs first so every label has text.
  listener_ = updates_.listen([this](const AppUpdateState& state) { render(state); });
  retranslate();
  render(updates_.state());
}

// The flag is cleared rather than freed: a coroutine still holding a copy reads false and stops
// before using its dangling page pointer.
AboutPage::~AboutPage() {
  *alive_ = false;
}

// A language change redoes all texts and the icon; a palette change only redraws the icon, whose
// tint is the palette's Highlight colour. The base handler still runs afterwards.
void AboutPage::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  if (event->type() == QEvent::PaletteChange)
    icon_->setPixmap(appIcon(AppIcon::bolt, palette().color(QPalette::Highlight))
                         .pixmap(QSize(72, 72), devicePixelRatioF()));
  QWidget::changeEvent(event);
}

void AboutPage::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  title_->setText(l10n.aboutTitle());
  version_->setText(l10n.aboutVersion() + QStringLiteral(": ") + AppChannel::current().display());
  description_->setText(l10n.aboutDescription());
  // The button text follows isChecking, so it agrees with whatever render last set.
  button_->setText(button_->isChecking() ? l10n.appUpdateChecking() : l10n.appUpdateCheck());
  icon_->setPixmap(appIcon(AppIcon::bolt, palette().color(QPalette::Highlight))
                       .pixmap(QSize(72, 72), devicePixelRatioF()));
}

// setChecking comes first because the text chosen below reads isChecking back from the button.
void AboutPage::render(const AppUpdateState& state) {
  button_->setChecking(state.phase() == AppUpdatePhase::checking);
  button_->setBadge(showsBadge(state));
  const AppLocalizations& l10n = AppLocalizations::of();
  button_->setText(button_->isChecking() ? l10n.appUpdateChecking() : l10n.appUpdateCheck());
}

// Each press clears the flag and restarts the hold timer. If the timer fires before release, the
// internal check starts while the button is still down, and the flag tells onClicked to skip the
// click that the release then produces.
void AboutPage::onPressed() {
  heldLongEnough_ = false;
  holdTimer_->start(kHoldForInternal, [this] {
    heldLongEnough_ = true;
    runInternalCheck();
  });
}

// Releasing before kHoldForInternal has passed stops the timer, so a short tap never reaches the
// internal check.
void AboutPage::onReleased() {
  holdTimer_->stop();
}

// std::exchange also resets the flag, so the next tap counts as a normal click.
void AboutPage::onClicked() {
  // The release that ends a long hold is not also a tap.
  if (std::exchange(heldLongEnough_, false)) return;
  runCheck();
}

// The coroutine lambda captures nothing and takes the page and a copy of alive_ as parameters, so
// both live in the coroutine frame rather than in a lambda object that is destroyed when runCheck
// returns.
void AboutPage::runCheck() {
  auto task = [](AboutPage* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
    AppUpdateCubit& updates = self->updates_;
    co_await updates.check(false);
    // The page may have been destroyed during the await; alive_ is jointly owned, so the flag can
    // still be read here.
    if (!*alive) co_return;
    const AppUpdateState& state = updates.state();
    const AppLocalizations& l10n = AppLocalizations::of();
    if (state.phase() == AppUpdatePhase::failed) {
      // A missing or empty error message falls back to the localized failure text.
      const QString text = state.errorMessage().value_or(QString());
      NoticeBar::of(self).showNotice(text.isEmpty() ? l10n.appUpdateCheckFailed() : text);
      co_return;
    }
    // A prompt target wins over the latest target, and the prompt opens in its normal (not
    // internal) form; with neither, the user is told they are up to date.
    const std::optional<AppUpdateEntry> target =
        state.promptTarget() ? state.promptTarget() : state.latestTarget();
    if (target) {
      self->openPrompt_(self, *target, false);
    } else {
      NoticeBar::of(self).showNotice(l10n.appUpdateUpToDate());
    }
  };
  runDetached(task(this, alive_));
}

// Unlike runCheck, the result comes from the awaited value, not the state. If the cubit declined
// to start (no platform key, or a check already running), found is empty and the phase is not
// failed, so the "none found" notice appears.
void AboutPage::runInternalCheck() {
  auto task = [](AboutPage* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
    AppUpdateCubit& updates = self->updates_;
    const std::optional<AppUpdateEntry> found = co_await updates.checkInternal();
    if (!*alive) co_return;
    const AppUpdateState& state = updates.state();
    if (found) {
      self->openPrompt_(self, *found, true);
    } else if (state.phase() == AppUpdatePhase::failed) {
      const QString text = state.errorMessage().value_or(QString());
      NoticeBar::of(self).showNotice(text.isEmpty() ? AppLocalizations::of().appUpdateCheckFailed() : text);
    } else {
      NoticeBar::of(self).showNotice(AppLocalizations::of().internalUpdateNone());
    }
  };
  runDetached(task(this, alive_));
}

}  // namespace orbel
