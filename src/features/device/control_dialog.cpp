/*
 * Builds the control dialog around a jog pad, a step field, a feed slider with a text field, and a
 * console panel. Step and feed live in the settings' jog preview defaults. The step combo and the
 * feed controls write to the settings, and a settings listener renders both back from the stored
 * values, skipping whichever field the user is typing in. Feeds are stored in mm per minute and
 * shown in the user's unit system. The free functions check the runtime state before the dialog
 * opens and report the first reason it cannot.
 */
#include "features/device/control_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/settings/settings_cubit.h"
#include "features/device/console_panel.h"
#include "features/device/device_idle_check.h"
#include "features/device/grbl_runtime_cubit.h"
#include "features/device/jog_pad.h"
#include "features/device/jog_rules.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// kMaxWidth caps both the dialog's maximum and its computed minimum width; kConsoleHeight is the
// console's fixed height.
constexpr int kMaxWidth = 380;
constexpr int kConsoleHeight = 200;

}  // namespace

ControlDialog::ControlDialog(DeviceScreenContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
  // Defaults are filled before anything reads the context, because the jog pad and the console are
  // built from its members.
  context_.fillDefaults();
  setObjectName(QStringLiteral("controlDialog"));
  setMaximumWidth(kMaxWidth);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    setMaximumHeight(static_cast<int>(screen->availableGeometry().height() * 0.85));
  auto* outer = new QVBoxLayout(this);
  auto* titleRow = new QHBoxLayout;
  title_ = new QLabel(this);
  QFont titleFont = title_->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
  titleFont.setBold(true);
  title_->setFont(titleFont);
  titleRow->addWidget(title_, 1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("controlDialogClose"));
  close->setAutoRaise(true);
  close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  titleRow->addWidget(close);
  outer->addLayout(titleRow);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  pad_ = new JogPad(context_.runtime, context_.settings, context_.makeTimer, body);
  layout->addWidget(pad_);

  stepLabel_ = new QLabel(body);
  layout->addWidget(stepLabel_);
  step_ = new QComboBox(body);
  step_->setObjectName(QStringLiteral("ctrlStep"));
  // Editable so a step can be typed; NoInsert keeps typed values from being added as new items.
  step_->setEditable(true);
  step_->setInsertPolicy(QComboBox::NoInsert);
  // Each item carries its numeric preset as data, which the activated handler reads back.
  for (double preset : JogRules::stepPresets()) step_->addItem(JogRules::formatStep(preset), preset);
  layout->addWidget(step_);

  // The speed's label has a line of its own, as the step's has: beside the slider, the field and
  // the unit it left the slider no room in a narrow dialog.
  feedLabel_ = new QLabel(body);
  layout->addWidget(feedLabel_);
  auto* feedRow = new QHBoxLayout;
  feedSlider_ = new QSlider(Qt::Horizontal, body);
  feedSlider_->setObjectName(QStringLiteral("ctrlFeedSlider"));
  feedRow->addWidget(feedSlider_, 1);
  feedField_ = new QLineEdit(body);
  feedField_->setObjectName(QStringLiteral("ctrlFeedField"));
  feedField_->setMaximumWidth(80);
  feedRow->addWidget(feedField_);
  feedUnit_ = new QLabel(body);
  feedRow->addWidget(feedUnit_);
  layout->addLayout(feedRow);

  console_ = new ConsolePanel(context_.connection, context_.runtime, body);
  console_->setFixedHeight(kConsoleHeight);
  layout->addWidget(console_);
  scroll->setWidget(body);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll, 1);

  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  // Picking a preset stores it as the manual step; copyWith's first argument, the one storeFeed
  // sets, is left unchanged.
  connect(step_, &QComboBox::activated, this, [this](int index) {
    const double preset = step_->itemData(index).toDouble();
    const JogPreviewDefaults& jog = context_.settings.state().jogPreview();
    context_.settings.setJogPreviewDefaults(jog.copyWith(std::nullopt, preset));
  });
  // Each edit stores the typed step if it parses; text that does not parse waits until the field
  // is left.
  connect(step_->lineEdit(), &QLineEdit::textEdited, this, &ControlDialog::takeTypedStep);
  connect(step_->lineEdit(), &QLineEdit::editingFinished, this, &ControlDialog::leaveStepField);
  connect(feedSlider_, &QSlider::valueChanged, this, [this](int value) {
    // Only during a drag does the field follow the thumb, and nothing is stored yet; renderFeed's
    // own changes arrive with signals blocked.
    if (!feedSlider_->isSliderDown()) return;
    const UnitSystem unit = context_.settings.state().unitSystem();
    feedField_->setText(JogRules::formatFeed(unit, toMmPerMin(unit, value)));
  });
  connect(feedSlider_, &QSlider::sliderReleased, this,
          [this] { storeFeed(toMmPerMin(context_.settings.state().unitSystem(), feedSlider_->value())); });
  connect(feedSlider_, &QSlider::actionTriggered, this, [this](int action) {
    // Keyboard and page steps store at once; a drag stores on release.
    if (action != QAbstractSlider::SliderMove && !feedSlider_->isSliderDown()) {
      storeFeed(toMmPerMin(context_.settings.state().unitSystem(), feedSlider_->sliderPosition()));
    }
  });
  connect(feedField_, &QLineEdit::editingFinished, this, &ControlDialog::leaveFeedField);
  // Fires on every settings change, including this dialog's own stores, and renders both the step
  // and the feed again.
  settingsListener_ = context_.settings.listen([this](const SettingsState&) {
    renderStep();
    renderFeed();
  });
  retranslate();
  renderStep();
  renderFeed();
  // Scrolled up and down only: wide enough for the body beside the vertical scroll bar.
  const QMargins m = outer->contentsMargins();
  // Adds the body's hinted width, the scroll bar and the margins, capped at kMaxWidth: a 300 body,
  // a 15 bar and 9+9 margins give 333, while a 400 body gives 380.
  setMinimumWidth(std::min(kMaxWidth, body->minimumSizeHint().width() +
                                          scroll->verticalScrollBar()->sizeHint().width() + m.left() +
                                          m.right()));
  // Focus starts on the pad, so renderStep is not skipped for a focused step field at start.
  pad_->setFocus();
}

ControlDialog::~ControlDialog() = default;

void ControlDialog::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  setWindowTitle(l10n.homePageDeviceControl());
  title_->setText(l10n.homePageDeviceControl());
  stepLabel_->setText(l10n.ctrlStepPerMove());
  feedLabel_->setText(l10n.labelSpeed());
}

void ControlDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(event);
}

void ControlDialog::renderStep() {
  // Skipped while the step field has focus, so a store from takeTypedStep does not rewrite the
  // text under the cursor.
  if (step_->lineEdit()->hasFocus()) return;
  step_->setEditText(JogRules::formatStep(context_.settings.state().jogPreview().manualStepMm));
}

void ControlDialog::renderFeed() {
  const UnitSystem unit = context_.settings.state().unitSystem();
  // The stored feed is clamped before it is shown, so the slider value stays within its range.
  const double feed = JogRules::clampFeed(context_.settings.state().jogPreview().feedMmPerMin);
  // Blocks the slider's signals so the range and value changes below do not reach its handlers and
  // store anything.
  const QSignalBlocker block(feedSlider_);
  if (unit == UnitSystem::mmPerSec) {
    // ceil and floor keep both ends inside the mm/min bounds after conversion: a minimum of 100
    // mm/min gives ceil(1.67) = 2 mm/s.
    feedSlider_->setRange(static_cast<int>(std::ceil(JogRules::kMinFeed / 60)),
                          static_cast<int>(std::floor(JogRules::kMaxFeed / 60)));
    feedSlider_->setSingleStep(1);
    feedSlider_->setPageStep(10);
    // mm/s feeds may have a decimal point; mm/min feeds are whole numbers.
    feedField_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), feedField_));
  } else {
    feedSlider_->setRange(static_cast<int>(JogRules::kMinFeed), static_cast<int>(JogRules::kMaxFeed));
    feedSlider_->setSingleStep(JogRules::kFeedSliderStep);
    feedSlider_->setPageStep(JogRules::kFeedSliderStep);
    feedSlider_->setTickInterval(JogRules::kFeedSliderStep);
    feedField_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), feedField_));
  }
  // The slider works in the shown unit: 1500 mm/min in mm/s sets the slider to 25.
  feedSlider_->setValue(static_cast<int>(std::lround(fromMmPerMin(unit, feed))));
  // A focused field keeps what the user is typing.
  if (!feedField_->hasFocus()) feedField_->setText(JogRules::formatFeed(unit, feed));
  feedUnit_->setText(JogRules::unitLabel(unit));
}

void ControlDialog::takeTypedStep(const QString& text) {
  const std::optional<double> step = JogRules::parseStep(text);
  // Partial or invalid text is ignored here; leaveStepField deals with it when the field is left.
  if (!step) return;
  const JogPreviewDefaults& jog = context_.settings.state().jogPreview();
  context_.settings.setJogPreviewDefaults(jog.copyWith(std::nullopt, *step));
}

void ControlDialog::leaveStepField() {
  // Valid text stays as typed; invalid text is replaced by the stored step and a notice is shown.
  if (JogRules::parseStep(step_->currentText())) return;
  step_->setEditText(JogRules::formatStep(context_.settings.state().jogPreview().manualStepMm));
  context_.notice(this, AppLocalizations::of().ctrlStepInvalid());
}

void ControlDialog::leaveFeedField() {
  const UnitSystem unit = context_.settings.state().unitSystem();
  const std::optional<double> feed = JogRules::parseFeed(unit, feedField_->text());
  if (feed) {
    // storeFeed clamps before storing, while the field shows the parsed value reformatted in the
    // user's unit.
    storeFeed(*feed);
    feedField_->setText(JogRules::formatFeed(unit, *feed));
    return;
  }
  // Invalid text is replaced by the stored feed, and the notice names the allowed range in the
  // user's unit.
  feedField_->setText(JogRules::formatFeed(unit, context_.settings.state().jogPreview().feedMmPerMin));
  context_.notice(this, AppLocalizations::of().ctrlFeedInvalid(JogRules::formatFeed(unit, JogRules::kMinFeed),
                                                               JogRules::formatFeed(unit, JogRules::kMaxFeed),
                                                               JogRules::unitLabel(unit)));
}

void ControlDialog::storeFeed(double mmPerMin) {
  const JogPreviewDefaults& jog = context_.settings.state().jogPreview();
  // The feed is clamped to the jog range before it is stored.
  context_.settings.setJogPreviewDefaults(jog.copyWith(JogRules::clampFeed(mmPerMin)));
}

bool ensureDeviceIdle(const DeviceScreenContext& context, QWidget* anchor) {
  // Only deviceIdleBlock's first reason is reported, in the order it checks them.
  const DeviceIdleBlock block = deviceIdleBlock(context.runtime.state(), context.runtime.deviceBusyOffline());
  if (block == DeviceIdleBlock::none) return true;
  // With no notice callback, the open is still refused, just silently.
  if (context.notice) context.notice(anchor, deviceIdleBlockText(AppLocalizations::of(), block));
  return false;
}

bool openControlDialog(const DeviceScreenContext& context, QWidget* parent) {
  // Works on a filled copy, so the caller's context stays as it was.
  DeviceScreenContext filled = context;
  filled.fillDefaults();
  if (!ensureDeviceIdle(filled, parent)) return false;
  auto* dialog = new ControlDialog(filled, parent);
  // Nothing else keeps the dialog, so it deletes itself on close; open() shows it window-modal and
  // returns at once.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return true;
}

}  // namespace orbel
