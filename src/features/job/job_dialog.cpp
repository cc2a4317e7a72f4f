/*
 * A modal dialog with an icon and title header, a content column filled in call order, a stretch,
 * and a button row. The tone given at construction colours the icon and the tinted box, and each
 * confirm button's own tone picks its fill. Each button stores confirmed_ before accepting or
 * rejecting, and ask opens the dialog, awaits its finished signal and returns that flag, deleting
 * the dialog only afterwards. The width is held between 420 and 560 pixels, and sizeHint measures
 * the height at the clamped width so wrapped labels get the room they need.
 */
#include "features/job/job_dialog.h"

#include <QCoro/QCoroSignal>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/app_colors.h"

namespace orbel {

namespace {

// Texts can be selected with the mouse; an empty objectName leaves the label unnamed.
QLabel* wrapped(const QString& text, QWidget* parent, const QString& objectName) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (!objectName.isEmpty()) label->setObjectName(objectName);
  return label;
}

// The focus outline is the fill colour darkened to 140, so keyboard focus stays visible on a
// filled button.
QString filledStyle(const QColor& color) {
  return QStringLiteral(
             "QPushButton { background: %1; color: white; border: none; border-radius: 6px; "
             "padding: 6px 16px; } QPushButton:focus { outline: 2px solid %2; }")
      .arg(color.name(), color.darker(140).name());
}

}  // namespace

// Danger uses the connection-lost colour; neutral returns an invalid colour, which addConfirm
// reads as no fill.
QColor JobDialog::toneColor(Tone tone) {
  const AppColors& colors = AppColors::of();
  switch (tone) {
    case Tone::info:
      return colors.info;
    case Tone::warning:
      return colors.warning;
    case Tone::success:
      return colors.success;
    case Tone::danger:
      return colors.connectionLost;
    case Tone::neutral:
      break;
  }
  return QColor();
}

JobDialog::JobDialog(QWidget* parent, const QString& objectName, AppIcon icon, Tone tone,
                     const QString& title)
    : QDialog(parent), tone_(tone) {
  setObjectName(objectName);
  setWindowTitle(title);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(12);
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* iconLabel = new QLabel(this);
  iconLabel->setObjectName(QStringLiteral("JobDialogIcon"));
  iconLabel->setPixmap(appIcon(icon, toneColor(tone)).pixmap(QSize(28, 28), devicePixelRatioF()));
  iconLabel->setFixedSize(28, 28);
  header->addWidget(iconLabel, 0, Qt::AlignTop);
  auto* titleLabel = new QLabel(title, this);
  titleLabel->setObjectName(QStringLiteral("JobDialogTitle"));
  titleLabel->setWordWrap(true);
  QFont font = titleLabel->font();
  font.setPointSizeF(font.pointSizeF() * 1.25);
  font.setWeight(QFont::DemiBold);
  titleLabel->setFont(font);
  // Any room the frame has beyond its texts goes above the buttons, not around the title.
  titleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  header->addWidget(titleLabel, 1);
  layout->addLayout(header);
  content_ = new QVBoxLayout;
  content_->setSpacing(10);
  layout->addLayout(content_);
  // The stretch sits between content and buttons, so a taller frame adds space above the buttons.
  layout->addStretch(1);
  buttons_ = new QHBoxLayout;
  buttons_->addStretch();
  layout->addLayout(buttons_);
  setMinimumWidth(420);
  setMaximumWidth(560);
}

QSize JobDialog::sizeHint() const {
  const QSize hint = QDialog::sizeHint();
  // Example: a base hint 700 wide becomes 560, and the height is taken for 560, so word-wrapped
  // labels are measured at the width they will have.
  const int width = std::clamp(hint.width(), minimumWidth(), maximumWidth());
  return {width, layout()->totalHeightForWidth(width)};
}

void JobDialog::addText(const QString& text, const QString& objectName) {
  content_->addWidget(wrapped(text, this, objectName));
}

void JobDialog::addAdvice(const QString& text, const QString& objectName) {
  QLabel* label = wrapped(text, this, objectName);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 0.9);
  label->setFont(font);
  label->setForegroundRole(QPalette::PlaceholderText);
  content_->addWidget(label);
}

void JobDialog::addRows(const std::vector<std::pair<QString, QString>>& rows) {
  auto* form = new QFormLayout;
  form->setHorizontalSpacing(16);
  // WrapLongRows moves a value under its label when the row is too wide for both side by side.
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  for (const auto& [label, value] : rows) {
    auto* valueLabel = wrapped(value, this, QString());
    valueLabel->setObjectName(QStringLiteral("JobDialogRow"));
    QFont mono = valueLabel->font();
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    valueLabel->setFont(mono);
    form->addRow(label, valueLabel);
  }
  content_->addLayout(form);
}

void JobDialog::addTintedBox(const QString& heading, const QString& text) {
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("JobDialogTint"));
  // The tint is the dialog's tone at 12% opacity, written as rgba so the style sheet keeps the
  // transparency.
  QColor tint = toneColor(tone_);
  tint.setAlphaF(0.12);
  box->setStyleSheet(QStringLiteral("#JobDialogTint { background: rgba(%1,%2,%3,%4); border-radius: 8px; }")
                         .arg(tint.red())
                         .arg(tint.green())
                         .arg(tint.blue())
                         .arg(tint.alphaF()));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(12, 10, 12, 10);
  QLabel* head = wrapped(heading, box, QString());
  QFont bold = head->font();
  bold.setWeight(QFont::DemiBold);
  head->setFont(bold);
  layout->addWidget(head);
  layout->addWidget(wrapped(text, box, QString()));
  content_->addWidget(box);
}

void JobDialog::addCancel(const QString& text) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(QStringLiteral("JobDialogCancel"));
  connect(button, &QPushButton::clicked, this, [this] {
    // Rejecting sets the answer to false before finished is emitted.
    confirmed_ = false;
    reject();
  });
  buttons_->addWidget(button);
}

void JobDialog::addConfirm(const QString& text, Tone tone) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(QStringLiteral("JobDialogConfirm"));
  // Default and auto-default let Enter press the confirm button; a neutral tone keeps the
  // platform's button style.
  button->setDefault(true);
  button->setAutoDefault(true);
  if (const QColor color = toneColor(tone); color.isValid()) button->setStyleSheet(filledStyle(color));
  connect(button, &QPushButton::clicked, this, [this] {
    confirmed_ = true;
    accept();
  });
  buttons_->addWidget(button);
}

void JobDialog::addAcknowledge(const QString& text) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(QStringLiteral("JobDialogAcknowledge"));
  button->setDefault(true);
  // It accepts but records false, so ask returns false even though the dialog's result is
  // Accepted.
  connect(button, &QPushButton::clicked, this, [this] {
    confirmed_ = false;
    accept();
  });
  buttons_->addWidget(button);
}

QCoro::Task<bool> JobDialog::ask(JobDialog* dialog) {
  QPointer<JobDialog> guard(dialog);
  // Delete-on-close is switched off so the dialog outlives its finished signal until the answer
  // has been read.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->open();
  // The dialog stays alive until the wait is over: it is deleted here, never while awaited.
  co_await qCoro(dialog, &QDialog::finished);
  // The guard becomes null if something else deleted the dialog during the wait; that counts as
  // false.
  if (!guard) co_return false;
  const bool confirmed = guard->confirmed();
  // Deleted later rather than at once, because this runs during the dialog's own finished signal.
  guard->deleteLater();
  co_return confirmed;
}

}  // namespace orbel
