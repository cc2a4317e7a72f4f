/*
 * Turns presses of the four direction buttons, or of the arrow keys while the pad has focus, into
 * jog commands on the runtime. A press records the direction and the step size and arms the hold
 * timer. A release while the timer is still running sends one relative step. If the timer fires
 * first, a continuous jog starts, and a release, the stop button, a loss of focus or destruction
 * cancels it. pressed_ and continuous_ are the shared state: at most one direction is active, and
 * a new press is ignored until both are none. render redraws enablement, highlights and texts from
 * that state and from the runtime state.
 */
#include "features/device/jog_pad.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/detached.h"
#include "core/settings/settings_cubit.h"
#include "features/device/device_idle_check.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/device/jog_rules.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// Machine axes for each direction: up is +Y and right is +X; none gives no motion.
std::pair<double, double> unitVector(JogPad::Direction direction) {
  switch (direction) {
    case JogPad::Direction::up:
      return {0, 1};
    case JogPad::Direction::down:
      return {0, -1};
    case JogPad::Direction::left:
      return {-1, 0};
    case JogPad::Direction::right:
      return {1, 0};
    case JogPad::Direction::none:
      break;
  }
  return {0, 0};
}

// Only the four arrow keys jog; every other key goes on to QWidget.
JogPad::Direction directionOfKey(int key) {
  switch (key) {
    case Qt::Key_Up:
      return JogPad::Direction::up;
    case Qt::Key_Down:
      return JogPad::Direction::down;
    case Qt::Key_Left:
      return JogPad::Direction::left;
    case Qt::Key_Right:
      return JogPad::Direction::right;
    default:
      return JogPad::Direction::none;
  }
}

QToolButton* makeButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(parent->style()->standardIcon(icon));
  button->setIconSize(QSize(28, 28));
  button->setMinimumSize(56, 56);
  button->setCheckable(false);
  // NoFocus keeps a click from taking keyboard focus away from the pad, which would otherwise
  // trigger focusOutEvent and leave the arrow keys dead.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

JogPad::JogPad(GrblRuntimeCubit& runtime, SettingsCubit& settings,
               std::function<std::unique_ptr<OneShotTimer>()> makeTimer, QWidget* parent)
    : QWidget(parent), runtime_(runtime), settings_(settings), holdTimer_(makeTimer()) {
  setObjectName(QStringLiteral("jogPad"));
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  up_ = makeButton(this, "jogUp", QStyle::SP_ArrowUp);
  down_ = makeButton(this, "jogDown", QStyle::SP_ArrowDown);
  left_ = makeButton(this, "jogLeft", QStyle::SP_ArrowLeft);
  right_ = makeButton(this, "jogRight", QStyle::SP_ArrowRight);
  stop_ = makeButton(this, "jogStop", QStyle::SP_MediaStop);
  grid->addWidget(up_, 0, 1);
  grid->addWidget(left_, 1, 0);
  grid->addWidget(stop_, 1, 1);
  grid->addWidget(right_, 1, 2);
  grid->addWidget(down_, 2, 1);
  auto* pad = new QWidget(this);
  pad->setLayout(grid);
  // Machine directions: left is -X in every language, so the pad never mirrors.
  pad->setLayoutDirection(Qt::LeftToRight);
  layout->addWidget(pad, 0, Qt::AlignHCenter);
  hint_ = new QLabel(this);
  hint_->setObjectName(QStringLiteral("jogHint"));
  hint_->setWordWrap(true);
  hint_->setAlignment(Qt::AlignCenter);
  layout->addWidget(hint_);

  // The buttons act on pressed and released rather than clicked, so the hold delay can be timed.
  // Mouse presses pass no modifiers, so only keys can scale the step.
  const std::pair<QToolButton*, Direction> buttons[] = {
      {up_, Direction::up}, {down_, Direction::down}, {left_, Direction::left}, {right_, Direction::right}};
  for (const auto& [button, direction] : buttons) {
    // A plain copy, because the lambdas capture it by value.
    const Direction d = direction;
    connect(button, &QToolButton::pressed, this, [this, d] { press(d, Qt::NoModifier); });
    connect(button, &QToolButton::released, this, [this, d] { release(d); });
  }
  // render never disables the stop button, so a jog can be cancelled in any state.
  connect(stop_, &QToolButton::clicked, this, &JogPad::stop);
  // Redraws on every runtime state change, so enablement follows jogPadEnabled.
  runtimeListener_ = runtime_.listen([this](const GrblRuntimeState&) { render(); });
  render();
}

JogPad::~JogPad() {
  // Stopped first, so a pending hold cannot call startContinuous on a pad being destroyed.
  holdTimer_->stop();
  // A continuous jog must never outlive the control that holds it.
  if (continuous_ != Direction::none) runDetached(ignoreVoid(runtime_.cancelJog()));
}

// Awaits a task and drops its result, giving runDetached a void task to run.
QCoro::Task<void> JogPad::ignore(QCoro::Task<GrblCommandResult> task) {
  co_await std::move(task);
}

QCoro::Task<void> JogPad::ignoreVoid(QCoro::Task<void> task) {
  co_await std::move(task);
}

void JogPad::render() {
  const AppLocalizations& l10n = AppLocalizations::of();
  // jogPadEnabled decides from the runtime state, and only the four direction buttons follow it.
  enabled_ = jogPadEnabled(runtime_.state());
  for (QToolButton* button : {up_, down_, left_, right_}) button->setEnabled(enabled_);
  hint_->setText(enabled_ ? l10n.ctrlJogHint() : l10n.ctrlJogBusy());
  const auto highlight = [this](QToolButton* button, Direction direction) {
    // setDown draws the held or running direction as pressed, so arrow-key jogs are shown on the
    // buttons as well.
    button->setDown(continuous_ == direction || pressed_ == direction);
  };
  highlight(up_, Direction::up);
  highlight(down_, Direction::down);
  highlight(left_, Direction::left);
  highlight(right_, Direction::right);
  // The axis labels are the same in every language; the hint and the stop texts are localised,
  // which is why changeEvent calls render again.
  up_->setToolTip(QStringLiteral("+Y"));
  down_->setToolTip(QStringLiteral("-Y"));
  left_->setToolTip(QStringLiteral("-X"));
  right_->setToolTip(QStringLiteral("+X"));
  up_->setAccessibleName(QStringLiteral("+Y"));
  down_->setAccessibleName(QStringLiteral("-Y"));
  left_->setAccessibleName(QStringLiteral("-X"));
  right_->setAccessibleName(QStringLiteral("+X"));
  stop_->setToolTip(l10n.deviceStopScan());
  stop_->setAccessibleName(l10n.deviceStopScan());
}

void JogPad::press(Direction direction, Qt::KeyboardModifiers modifiers) {
  // A disabled pad, or a direction already held or running, ignores the press, so a second key
  // cannot start a second jog.
  if (!enabled_ || continuous_ != Direction::none || pressed_ != Direction::none) return;
  pressed_ = direction;
  // Example: with a 1 mm manual step, Shift gives 10 mm and Ctrl gives 0.1 mm, each clamped to
  // 0.01..500.
  pressedStep_ =
      JogRules::modifiedStep(settings_.state().jogPreview().manualStepMm,
                             modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier));
  // A release within kHoldDelay (500 ms) sends one step; otherwise startContinuous runs.
  holdTimer_->start(kHoldDelay, [this] { startContinuous(); });
  render();
}

void JogPad::release(Direction direction) {
  // A release for a direction other than the held one is ignored.
  if (direction != pressed_) return;
  pressed_ = Direction::none;
  // A timer that is still active means the hold delay had not passed, so this was a tap. Example:
  // right with a 10 mm step gives jogStep(10, 0, feed).
  if (holdTimer_->isActive()) {
    holdTimer_->stop();
    const auto [dx, dy] = unitVector(direction);
    // The stored feed is held to 1000..10000 mm/min before it is sent.
    const double feed = JogRules::clampFeed(settings_.state().jogPreview().feedMmPerMin);
    runDetached(ignore(runtime_.jogStep(dx * pressedStep_, dy * pressedStep_, feed)));
  } else if (continuous_ != Direction::none) {
    continuous_ = Direction::none;
    runDetached(ignoreVoid(runtime_.cancelJog()));
  }
  render();
}

void JogPad::startContinuous() {
  // stop or release may have cleared pressed_ before the timer callback ran, and then nothing
  // starts.
  if (pressed_ == Direction::none) return;
  continuous_ = pressed_;
  const auto [dx, dy] = unitVector(continuous_);
  const double feed = JogRules::clampFeed(settings_.state().jogPreview().feedMmPerMin);
  // Only a unit direction and the feed are passed; no distance is given.
  runDetached(ignore(runtime_.jogContinuous(dx, dy, feed)));
  render();
}

void JogPad::stop() {
  // Clears both directions and cancels any jog, even when none is running.
  holdTimer_->stop();
  pressed_ = Direction::none;
  continuous_ = Direction::none;
  runDetached(ignoreVoid(runtime_.cancelJog()));
  render();
}

void JogPad::keyPressEvent(QKeyEvent* event) {
  const Direction direction = directionOfKey(event->key());
  if (direction == Direction::none) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Arrow events are accepted even when they do nothing, so they never reach the parent.
  // Auto-repeats are ignored, so a held key counts as one hold rather than many taps.
  event->accept();
  if (!event->isAutoRepeat()) press(direction, event->modifiers());
}

void JogPad::keyReleaseEvent(QKeyEvent* event) {
  const Direction direction = directionOfKey(event->key());
  if (direction == Direction::none) {
    QWidget::keyReleaseEvent(event);
    return;
  }
  event->accept();
  if (!event->isAutoRepeat()) release(direction);
}

void JogPad::focusOutEvent(QFocusEvent* event) {
  // A key released elsewhere would never reach us: end a held jog now.
  if (pressed_ != Direction::none) release(pressed_);
  QWidget::focusOutEvent(event);
}

void JogPad::changeEvent(QEvent* event) {
  // Retranslates the texts when the language changes.
  if (event->type() == QEvent::LanguageChange) render();
  QWidget::changeEvent(event);
}

}  // namespace orbel
