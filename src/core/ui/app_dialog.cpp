/*
 * A frameless modal dialog with a title row (title, optional trailing widget, maximise and close
 * buttons), a body and a button box. The maximised flag lives in the shared settings: the button
 * only asks the settings to flip it, and the settings listener applies the change. The body gets a
 * fixed size from the size of the parent window, the flag and the caller's bounds. The dialog is
 * re-centred on that window when shown or toggled.
 */
#include "core/ui/app_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/settings/settings_cubit.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

constexpr int kHorizontalMargin = 72;
constexpr int kVerticalMargin = 192;

// Minimum beats maximum, and the room beats both. Room 800 with factor 0.8, min 300 and max 600
// gives 640, cut to 600. Room 200 gives 160, raised to 300, then cut to 200. A negative room gives
// 0.
int clampSide(int available, double factor, int minimum, int maximum) {
  const int room = std::max(0, available);
  int side = static_cast<int>(room * factor);
  side = std::max(side, minimum);
  side = std::min(side, maximum);
  return std::min(side, room);
}

}  // namespace

AppDialog::AppDialog(SettingsCubit& settings, TitleText title, QWidget* body, QSize minContent,
                     QSize maxContent, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      settings_(settings),
      maximized_(settings.state().dialogMaximized()),
      minContent_(minContent),
      maxContent_(maxContent),
      body_(body),
      titleText_(std::move(title)) {
  setObjectName(QStringLiteral("AppDialog"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 16);

  titleRow_ = new QHBoxLayout;
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("AppDialogTitle"));
  QFont titleFont = title_->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
  title_->setFont(titleFont);
  titleRow_->addWidget(title_);
  titleRow_->addStretch();
  maximize_ = new QToolButton(this);
  maximize_->setObjectName(QStringLiteral("AppDialogMaximize"));
  maximize_->setAutoRaise(true);
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("AppDialogClose"));
  close_->setAutoRaise(true);
  close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  titleRow_->addWidget(maximize_);
  titleRow_->addWidget(close_);
  layout->addLayout(titleRow_);

  if (body_ != nullptr) layout->addWidget(body_, 1);
  buttons_ = new QDialogButtonBox(this);
  layout->addWidget(buttons_);

  // The button does not toggle locally. It writes the opposite value to the settings, and the
  // listener below applies it.
  connect(maximize_, &QToolButton::clicked, this, [this] { settings_.setDialogMaximized(!maximized_); });
  connect(close_, &QToolButton::clicked, this, &QDialog::reject);
  listener_ = settings_.listen([this](const SettingsState& state) {
    // The comparison skips settings changes that leave this flag as it is.
    if (state.dialogMaximized() != maximized_) applyMaximized(state.dialogMaximized());
  });
  retranslate();
  // Sizes the body from the stored value. The re-centring inside is skipped here, because the
  // dialog is not visible yet.
  applyMaximized(maximized_);
}

AppDialog::~AppDialog() = default;

void AppDialog::setTitleTrailing(QWidget* widget) {
  // Index 1 puts the widget right after the title label, before the stretch.
  titleRow_->insertWidget(1, widget);
}

QSize AppDialog::contentSize(QSize window, bool maximized, QSize minContent, QSize maxContent) {
  // Maximised uses 95 % of the room left after the margins, otherwise 80 %. A 1280×720 window
  // leaves 1208×528, which gives 966×422 before the min/max bounds.
  const double factor = maximized ? 0.95 : 0.8;
  return {clampSide(window.width() - kHorizontalMargin, factor, minContent.width(), maxContent.width()),
          clampSide(window.height() - kVerticalMargin, factor, minContent.height(), maxContent.height())};
}

QSize AppDialog::currentContentSize() const {
  return contentSize(windowSize(), maximized_, minContent_, maxContent_);
}

QSize AppDialog::windowSize() const {
  // Falls back from the parent's top-level window to the active window (never this dialog), then
  // to 1280×720.
  const QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  if (window != nullptr) return window->size();
  const QWidget* active = QApplication::activeWindow();
  if (active != nullptr && active != this) return active->size();
  return {1280, 720};
}

void AppDialog::applyMaximized(bool maximized) {
  maximized_ = maximized;
  maximize_->setIcon(
      style()->standardIcon(maximized ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMaxButton));
  // Also swaps the maximise tooltip between restore and maximise.
  retranslate();
  if (body_ != nullptr) body_->setFixedSize(currentContentSize());
  // Fits the dialog around the body's new fixed size before centring.
  adjustSize();
  if (const QWidget* parent = parentWidget(); parent != nullptr && isVisible()) {
    move(parent->window()->geometry().center() - rect().center());
  }
}

void AppDialog::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  // The title is a callable, so each retranslate evaluates it again and the title follows a
  // language change.
  title_->setText(titleText_());
  maximize_->setToolTip(maximized_ ? l10n.appDialogRestore() : l10n.appDialogMaximize());
  close_->setToolTip(l10n.commonClose());
}

void AppDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(event);
}

void AppDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres after the base show handling, once the dialog has its size.
  if (const QWidget* parent = parentWidget(); parent != nullptr) {
    move(parent->window()->geometry().center() - rect().center());
  }
}

}  // namespace orbel
