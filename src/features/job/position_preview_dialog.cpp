/*
 * Lets the user place chosen design elements and trace their outline on the machine before a job.
 * The four geometry fields, the arrow pad and the arrow keys move or resize the elements through
 * DocumentCubit. The loops, feed, power and direction controls edit values_, which done stores as
 * the jog-preview defaults. startTrace runs runTrace detached: it may ask to confirm a trace
 * outside the work area, briefly shows a starting state, stops a running preview and waits, then
 * builds the outline with JogPreviewGcode and hands it to GrblRuntimeCubit. Listeners on the
 * runtime and the document keep the button and fields current, and closed_ blocks new traces once
 * done has run.
 */
#include "features/job/position_preview_dialog.h"

#include <QCoro/QCoroTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "core/async/detached.h"
#include "core/async/one_shot_timer.h"
#include "core/settings/settings_cubit.h"
#include "core/theme/app_colors.h"
#include "core/ui/app_icons.h"
#include "core/ui/notice_bar.h"
#include "core/ui/screen_timers.h"
#include "design/gcode/jog_preview_gcode.h"
#include "design/model/document_cubit.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/job/job_confirmations.h"
#include "features/job/job_dialog.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

using Rules = PositionPreviewRules;
// How long the action button shows the running state after a start, even before the runtime
// reports a jog.
constexpr std::chrono::milliseconds kStartingShown{1000};
// Pause between stopping a running preview and sending the new one.
constexpr std::chrono::milliseconds kStopSettle{80};

const AppLocalizations& texts() {
  return AppLocalizations::of();
}

// Geometry fields use two fixed decimals: 12.5 shows as "12.50".
QString two(double v) {
  return QString::number(v, 'f', 2);
}

// Reads the trimmed text as a finite double. Empty, non-numeric, infinite or NaN text gives
// nullopt, and callers then fall back to the current value.
std::optional<double> number(const QLineEdit* field) {
  bool ok = false;
  const double v = field->text().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Arrow buttons auto-repeat, so holding one emits clicked over and over, and each click is one
// nudge.
QToolButton* arrow(QWidget* parent, const char* name, AppIcon icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(appIcon(icon));
  b->setIconSize(QSize(22, 22));
  b->setAutoRepeat(true);
  b->setMinimumSize(36, 36);
  return b;
}

}  // namespace

PositionPreviewDialog::PositionPreviewDialog(const JobContext& context, std::vector<QString> ids,
                                             QWidget* parent)
    : QDialog(parent),
      context_(context),
      ids_(std::move(ids)),
      values_(Rules::initial(context.settings.state().jogPreview())),
      startingTimer_(makeScreenTimer()) {
  setObjectName(QStringLiteral("PositionPreviewDialog"));
  setWindowTitle(texts().homePagePositionPreview());
  setModal(true);
  const UnitSystem unit = context_.settings.state().unitSystem();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(10);
  auto* form = new QFormLayout;
  // Builds one form row of two labelled line edits and stores each edit into the referenced member
  // pointer.
  const auto pair = [this](QLineEdit*& a, const char* an, const QString& al, QLineEdit*& b, const char* bn,
                           const QString& bl) {
    auto* row = new QHBoxLayout;
    for (auto [field, name, label] : {std::tuple{&a, an, al}, std::tuple{&b, bn, bl}}) {
      row->addWidget(new QLabel(label, this));
      *field = new QLineEdit(this);
      (*field)->setObjectName(QString::fromLatin1(name));
      (*field)->installEventFilter(this);
      // editingFinished fires both on Enter and on losing focus. returnPressed is emitted first
      // and sets the submitted flag, which lets this handler tell the two cases apart; it then
      // clears the flag.
      connect(*field, &QLineEdit::editingFinished, this, [this, f = *field] {
        // Enter restarts the trace; leaving the field only applies the value.
        commitGeometry(f->property("submitted").toBool());
        f->setProperty("submitted", false);
      });
      connect(*field, &QLineEdit::returnPressed, this, [f = *field] { f->setProperty("submitted", true); });
      row->addWidget(*field, 1);
    }
    return row;
  };
  form->addRow(texts().panelSize(), pair(w_, "posPreviewW", texts().posPreviewWidth(), h_, "posPreviewH",
                                         texts().posPreviewHeight()));
  form->addRow(texts().panelPosition(),
               pair(x_, "posPreviewX", QStringLiteral("X"), y_, "posPreviewY", QStringLiteral("Y")));
  layout->addLayout(form);

  auto* pad = new QGridLayout;
  up_ = arrow(this, "posPreviewUp", AppIcon::arrowUpward);
  down_ = arrow(this, "posPreviewDown", AppIcon::arrowDownward);
  left_ = arrow(this, "posPreviewLeft", AppIcon::arrowLeftward);
  right_ = arrow(this, "posPreviewRight", AppIcon::arrowForward);
  step_ = new QToolButton(this);
  step_->setObjectName(QStringLiteral("posPreviewStep"));
  step_->setToolTip(texts().posPreviewStepPickerTooltip());
  step_->setPopupMode(QToolButton::InstantPopup);
  step_->installEventFilter(this);
  auto* steps = new QMenu(step_);
  // Each entry in Rules::kSteps becomes a menu item that calls setStep with that step.
  for (double s : Rules::kSteps) {
    QAction* a = steps->addAction(Rules::stepText(s));
    connect(a, &QAction::triggered, this, [this, s] { setStep(s); });
  }
  step_->setMenu(steps);
  pad->addWidget(up_, 0, 1, Qt::AlignCenter);
  pad->addWidget(left_, 1, 0, Qt::AlignCenter);
  pad->addWidget(step_, 1, 1, Qt::AlignCenter);
  pad->addWidget(right_, 1, 2, Qt::AlignCenter);
  pad->addWidget(down_, 2, 1, Qt::AlignCenter);
  connect(up_, &QToolButton::clicked, this, [this] { nudge(0, 1); });
  connect(down_, &QToolButton::clicked, this, [this] { nudge(0, -1); });
  connect(left_, &QToolButton::clicked, this, [this] { nudge(-1, 0); });
  connect(right_, &QToolButton::clicked, this, [this] { nudge(1, 0); });
  // The pad shows machine directions: right is +x whichever way the language reads.
  auto* padBox = new QWidget(this);
  padBox->setLayoutDirection(Qt::LeftToRight);
  auto* padRow = new QHBoxLayout(padBox);
  padRow->addStretch();
  padRow->addLayout(pad);
  padRow->addStretch();
  layout->addWidget(padBox);
  auto* arrowHint = new QLabel(texts().posPreviewArrowHint(), this);
  arrowHint->setWordWrap(true);
  arrowHint->setAlignment(Qt::AlignCenter);
  arrowHint->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(arrowHint);

  auto* settingsForm = new QFormLayout;
  auto* loopsRow = new QHBoxLayout;
  loops_ = new QLineEdit(QString::number(values_.loops), this);
  loops_->setObjectName(QStringLiteral("posPreviewLoops"));
  loops_->installEventFilter(this);
  connect(loops_, &QLineEdit::returnPressed, this, [this] {
    // Invalid loop text keeps the old count, and the field is rewritten to show it. Enter also
    // starts a trace, while leaving the field only applies the value.
    if (const auto loops = Rules::loopsFromText(loops_->text())) values_.loops = *loops;
    loops_->setText(QString::number(values_.loops));
    startTrace();
  });
  connect(loops_, &QLineEdit::editingFinished, this, [this] {
    if (const auto loops = Rules::loopsFromText(loops_->text())) values_.loops = *loops;
    loops_->setText(QString::number(values_.loops));
  });
  loopsRow->addWidget(loops_, 1);
  loopsRow->addWidget(new QLabel(texts().labelTimes(), this));
  settingsForm->addRow(texts().posPreviewLoops(), loopsRow);

  auto* feedRow = new QHBoxLayout;
  feedSlider_ = new QSlider(Qt::Horizontal, this);
  feedSlider_->setObjectName(QStringLiteral("posPreviewFeedSlider"));
  feedSlider_->setRange(0, Rules::sliderSteps(unit));
  // values_.feed is held in mm/min; the slider position and the text are converted to and from the
  // user's unit.
  feedSlider_->setValue(Rules::sliderFromFeed(unit, values_.feed));
  feed_ = new QLineEdit(QString::number(std::lround(fromMmPerMin(unit, values_.feed))), this);
  feed_->setObjectName(QStringLiteral("posPreviewFeed"));
  feed_->setMaximumWidth(80);
  feed_->installEventFilter(this);
  // Dragging updates the feed and its text live; the trace restarts only when the slider is
  // released.
  connect(feedSlider_, &QSlider::valueChanged, this, [this, unit](int p) {
    values_.feed = Rules::feedFromSlider(unit, p);
    feed_->setText(QString::number(std::lround(fromMmPerMin(unit, values_.feed))));
  });
  connect(feedSlider_, &QSlider::sliderReleased, this, [this] { startTrace(); });
  connect(feed_, &QLineEdit::returnPressed, this, [this, unit] {
    // A non-positive or unreadable typed feed keeps the previous one, but Enter still starts a
    // trace.
    if (const auto v = number(feed_); v && *v > 0) {
      values_.feed = toMmPerMin(unit, *v);
      // The blocker stops valueChanged from recomputing the feed from the slider position, which
      // would replace the typed value with the slider's rounded one.
      const QSignalBlocker block(feedSlider_);
      feedSlider_->setValue(Rules::sliderFromFeed(unit, values_.feed));
    }
    startTrace();
  });
  feedRow->addWidget(feedSlider_, 1);
  feedRow->addWidget(feed_);
  feedRow->addWidget(
      new QLabel(unit == UnitSystem::mmPerSec ? QStringLiteral("mm/s") : QStringLiteral("mm/min"), this));
  settingsForm->addRow(texts().labelSpeed(), feedRow);

  auto* powerRow = new QHBoxLayout;
  powerSlider_ = new QSlider(Qt::Horizontal, this);
  powerSlider_->setObjectName(QStringLiteral("posPreviewPowerSlider"));
  powerSlider_->setRange(0, 100);
  powerSlider_->setValue(Rules::sliderFromPower(values_.powerPct));
  powerValue_ = new QLabel(this);
  powerValue_->setObjectName(QStringLiteral("posPreviewPowerValue"));
  powerValue_->setMinimumWidth(48);
  const auto showPower = [this] {
    powerValue_->setText(QString::number(values_.powerPct, 'f', 1) + QLatin1Char('%'));
  };
  showPower();
  // Power follows the slider live and is shown with one decimal; as with feed, the trace restarts
  // on release.
  connect(powerSlider_, &QSlider::valueChanged, this, [this, showPower](int p) {
    values_.powerPct = Rules::powerFromSlider(p);
    showPower();
  });
  connect(powerSlider_, &QSlider::sliderReleased, this, [this] { startTrace(); });
  powerRow->addWidget(powerSlider_, 1);
  powerRow->addWidget(powerValue_);
  settingsForm->addRow(texts().groupSettingsPower(), powerRow);

  auto* directionRow = new QHBoxLayout;
  cw_ = new QRadioButton(texts().labelDirectionCw(), this);
  cw_->setObjectName(QStringLiteral("posPreviewCw"));
  ccw_ = new QRadioButton(texts().labelDirectionCcw(), this);
  ccw_->setObjectName(QStringLiteral("posPreviewCcw"));
  (values_.clockwise ? cw_ : ccw_)->setChecked(true);
  // Connected to clicked rather than toggled, so only a user click changes direction and starts a
  // trace.
  connect(cw_, &QRadioButton::clicked, this, [this] {
    values_.clockwise = true;
    startTrace();
  });
  connect(ccw_, &QRadioButton::clicked, this, [this] {
    values_.clockwise = false;
    startTrace();
  });
  directionRow->addWidget(cw_);
  directionRow->addWidget(ccw_);
  directionRow->addStretch();
  settingsForm->addRow(texts().labelDirection(), directionRow);
  layout->addLayout(settingsForm);

  auto* tap = new QLabel(texts().posPreviewTapToPreview(), this);
  tap->setWordWrap(true);
  tap->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(tap);
  action_ = new QPushButton(this);
  action_->setObjectName(QStringLiteral("posPreviewAction"));
  action_->setMinimumHeight(40);
  connect(action_, &QPushButton::clicked, this, [this] {
    const GrblRuntimeState& s = context_.runtime.state();
    // Running covers the starting phase, the runtime's preview flag, or a jog state reported by
    // the device; any of these makes the button stop instead of start.
    const bool running = starting_ || s.jogPreviewing || (s.status && s.status->state == GrblState::jog);
    if (running) {
      stopTrace();
    } else {
      startTrace();
    }
  });
  layout->addWidget(action_);

  // These first renders need every widget above to exist, because setStep and refreshFields both
  // touch the arrow buttons.
  setStep(values_.step);
  refreshFields();
  renderAction();
  runtimeListener_ = context_.runtime.listen([this](const GrblRuntimeState&) { renderAction(); });
  // A document change from any source refreshes the unfocused fields and which arrows can still
  // move.
  docListener_ = context_.doc.listen([this](const DesignDocument&) {
    refreshFields();
    refreshArrows();
  });
}

PositionPreviewDialog::~PositionPreviewDialog() = default;

// With no output elements only a notice is shown, and only if the context provides a notice
// callback. Otherwise the elements are selected and the dialog opens on them.
void PositionPreviewDialog::previewOutputElements(const JobContext& context, QWidget* parent) {
  const std::vector<QString> ids = context.doc.document().outputElementIds();
  if (ids.empty()) {
    if (context.notice) context.notice(texts().posPreviewNothingToPreview());
    return;
  }
  context.doc.selectMany(ids);
  present(context, ids, parent);
}

PositionPreviewDialog* PositionPreviewDialog::present(const JobContext& context,
                                                      const std::vector<QString>& ids, QWidget* parent) {
  // Returns nullptr for an empty list. Otherwise the dialog deletes itself when closed, so the
  // returned pointer is valid only while it is open.
  if (ids.empty()) return nullptr;
  auto* dialog = new PositionPreviewDialog(context, ids, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

// loops_ and feed_ are included so that arrow keys move the text cursor in them instead of
// nudging.
bool PositionPreviewDialog::geometryFocused() const {
  for (const QLineEdit* f : {x_, y_, w_, h_, loops_, feed_})
    if (f->hasFocus()) return true;
  return false;
}

void PositionPreviewDialog::refreshFields() {
  const auto bounds = context_.doc.boundsOf(ids_);
  // Without bounds for the ids the fields are left unchanged.
  if (!bounds) return;
  const std::pair<QLineEdit*, double> rows[] = {
      {x_, bounds->left}, {y_, bounds->top}, {w_, bounds->width()}, {h_, bounds->height()}};
  // A focused field is skipped so that a document update does not overwrite what the user is
  // typing.
  for (const auto& [field, value] : rows)
    if (!field->hasFocus()) field->setText(two(value));
  refreshArrows();
}

void PositionPreviewDialog::refreshArrows() {
  const std::pair<QToolButton*, Point> arrows[] = {
      {up_, {0, 1}}, {down_, {0, -1}}, {left_, {-1, 0}}, {right_, {1, 0}}};
  for (const auto& [button, dir] : arrows) {
    // The wanted delta is one step in the arrow's direction: with a step of 5, up asks for (0, 5).
    const Point wanted{dir.x * values_.step, dir.y * values_.step};
    const Point allowed = context_.doc.clampDeltaToWorkArea(ids_, wanted);
    // An arrow is disabled when the clamp leaves under 1e-9 on both axes, meaning the selection
    // cannot move any further that way.
    const bool movable = std::abs(allowed.x) > 1e-9 || std::abs(allowed.y) > 1e-9;
    button->setEnabled(movable);
    button->setToolTip(movable ? QString() : texts().posPreviewAtWorkAreaEdge());
  }
}

void PositionPreviewDialog::setStep(double step) {
  values_.step = step;
  step_->setText(Rules::stepText(step));
  refreshArrows();
}

void PositionPreviewDialog::nudge(int dx, int dy) {
  // Moves by the clamped delta, so a 10 mm step with 3 mm left before the edge moves 3 mm. A fully
  // blocked move does nothing and starts no trace.
  const Point allowed = context_.doc.clampDeltaToWorkArea(ids_, {dx * values_.step, dy * values_.step});
  if (std::abs(allowed.x) < 1e-9 && std::abs(allowed.y) < 1e-9) return;
  context_.doc.moveElements(ids_, allowed);
  refreshFields();
  startTrace();
}

void PositionPreviewDialog::commitGeometry(bool restart) {
  const auto bounds = context_.doc.boundsOf(ids_);
  if (!bounds) return;
  // An unreadable field falls back to its current bound, so only the valid entries take effect.
  const double x = number(x_).value_or(bounds->left);
  const double y = number(y_).value_or(bounds->top);
  const double w = number(w_).value_or(bounds->width());
  const double h = number(h_).value_or(bounds->height());
  // Retyping the same values places nothing. Any real change resets outOfRangeAccepted_, so the
  // next trace asks again if the elements end up outside the work area.
  if (x != bounds->left || y != bounds->top || w != bounds->width() || h != bounds->height()) {
    context_.doc.placeElements(ids_, {x, y}, w, h);
    outOfRangeAccepted_ = false;
  }
  // After a focus loss this rewrites an invalid entry with the current bounds. After Enter the
  // field still has focus and keeps its text.
  refreshFields();
  if (restart) startTrace();
}

void PositionPreviewDialog::renderAction() {
  const GrblRuntimeState& s = context_.runtime.state();
  const bool jog = s.status && s.status->state == GrblState::jog;
  const bool running = starting_ || s.jogPreviewing || jog;
  const bool idle = s.status && s.status->state == GrblState::idle;
  action_->setText(running ? texts().posPreviewStop() : texts().posPreviewStart());
  action_->setIcon(appIcon(running ? AppIcon::stop : AppIcon::play, running ? QColor(Qt::white) : QColor()));
  action_->setStyleSheet(
      running ? QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; }")
                    .arg(AppColors::of().connectionLost.name())
              : QString());
  // Start is enabled only when attached and the device is idle or jogging; Stop stays enabled for
  // as long as running holds.
  action_->setEnabled(running || (s.attached && (idle || jog)));
}

void PositionPreviewDialog::startTrace() {
  // Once done has run, no new trace is started.
  if (closed_) return;
  runDetached(runTrace());
}

QCoro::Task<void> PositionPreviewDialog::runTrace() {
  // After each await, the weak copy of life_ and the QPointer are checked, because the dialog may
  // have closed or been deleted meanwhile.
  const std::weak_ptr<int> life = life_;
  const QPointer<PositionPreviewDialog> self(this);
  const auto bounds = context_.doc.boundsOf(ids_);
  if (!bounds) co_return;
  const QSizeF area = context_.doc.workArea();
  // The outside-area question is asked only until the user accepts it once; only a geometry change
  // made through commitGeometry clears that acceptance.
  if (!outOfRangeAccepted_ && Rules::outside(*bounds, area.width(), area.height())) {
    const bool go = co_await JobDialog::ask(JobConfirmations::previewCollision(this, *bounds, area));
    if (!self || life.expired() || closed_ || !go) co_return;
    outOfRangeAccepted_ = true;
  }
  // starting_ is set before any stop, so the button turns to Stop at once; the timer clears it
  // after kStartingShown and re-renders.
  starting_ = true;
  startingTimer_->start(kStartingShown, [self] {
    if (!self) return;
    self->starting_ = false;
    self->renderAction();
  });
  renderAction();
  GrblRuntimeCubit& runtime = context_.runtime;
  const GrblRuntimeState& s = runtime.state();
  // A preview that is still running is stopped first, then the code waits kStopSettle before
  // sending the new outline.
  if (s.jogPreviewing || (s.status && s.status->state == GrblState::jog)) {
    co_await runtime.stopJogPreview();
    if (!self || closed_) co_return;
    QTimer settle;
    settle.setSingleShot(true);
    settle.start(kStopSettle);
    co_await settle;
    if (!self || closed_) co_return;
  }
  // Bounds are read again because the document may have changed during the awaits.
  const auto now = context_.doc.boundsOf(ids_);
  if (!now) co_return;
  std::optional<Point> at;
  // The work position is passed to the builder when the device reports one; otherwise it stays
  // nullopt.
  if (const auto& status = runtime.state().status; status && status->workPos)
    at = Point{status->workPos->x, status->workPos->y};
  const QStringList lines = JogPreviewGcode::build(*now, values_.clockwise, at, values_.loops,
                                                   Rules::sValue(values_.powerPct), values_.feed);
  // An empty outline sends nothing, and the button still shows the starting state until the timer
  // fires.
  if (!lines.isEmpty()) runDetached(runtime.startJogPreview(lines));
}

void PositionPreviewDialog::stopTrace() {
  // Stopping the timer drops its pending reset, so starting_ is cleared here directly.
  startingTimer_->stop();
  starting_ = false;
  renderAction();
  runDetached(context_.runtime.stopJogPreview());
}

void PositionPreviewDialog::keyPressEvent(QKeyEvent* event) {
  // Arrow keys nudge only when no text field has focus; otherwise they get the default handling.
  if (!geometryFocused()) {
    switch (event->key()) {
      case Qt::Key_Up:
        nudge(0, 1);
        return;
      case Qt::Key_Down:
        nudge(0, -1);
        return;
      case Qt::Key_Left:
        nudge(-1, 0);
        return;
      case Qt::Key_Right:
        nudge(1, 0);
        return;
      default:
        break;
    }
  }
  QDialog::keyPressEvent(event);
}

bool PositionPreviewDialog::eventFilter(QObject* watched, QEvent* event) {
  // A wheel turn over the step button changes the step and is consumed.
  if (watched == step_ && event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    // Down picks the next larger step, up the next smaller.
    setStep(Rules::nextStep(values_.step, wheel->angleDelta().y() < 0));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void PositionPreviewDialog::done(int result) {
  // closed_ makes this block run only once. It stores the current values as defaults and stops a
  // preview that is still running.
  if (!closed_) {
    closed_ = true;
    startingTimer_->stop();
    // Rules::stored combines values_ with the jog-preview settings already stored.
    context_.settings.setJogPreviewDefaults(Rules::stored(values_, context_.settings.state().jogPreview()));
    const GrblRuntimeState& s = context_.runtime.state();
    if (s.jogPreviewing || (s.status && s.status->state == GrblState::jog))
      runDetached(context_.runtime.stopJogPreview());
  }
  QDialog::done(result);
}

}  // namespace orbel
