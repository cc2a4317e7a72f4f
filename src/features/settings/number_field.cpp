/*
 * A line edit for short numbers that tracks whether its text passes a check supplied by the owning
 * row, and draws an error outline while it does not. recheck runs after each user edit, after fill
 * and when a check is set. It repaints only when the verdict flips. applyOutline takes the error
 * colour from the light or dark theme that matches the widget's window background. editingFinished
 * is forwarded as committed, so the owning row decides what a commit does.
 */
#include "features/settings/number_field.h"

#include <QEvent>

#include "core/theme/app_theme.h"
#include "core/theme/tonal_palette.h"

namespace orbel {

NumberField::NumberField(int logicalWidth, bool decimals, QWidget* parent) : QLineEdit(parent) {
  setFixedWidth(logicalWidth);
  // Fields with decimals ask for formatted numbers, and integer fields ask for digits only.
  setInputMethodHints(decimals ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
  // Numbers read left to right in every language.
  setLayoutDirection(Qt::LeftToRight);
  // textEdited fires only for user edits, not for setText, which is why fill runs recheck itself.
  connect(this, &QLineEdit::textEdited, this, [this] { recheck(); });
  connect(this, &QLineEdit::editingFinished, this, &NumberField::committed);
}

void NumberField::setAcceptableCheck(std::function<bool(const QString&)> check) {
  check_ = std::move(check);
  recheck();
}

void NumberField::fill(const QString& text) {
  if (text != this->text()) setText(text);
  setModified(false);
  recheck();
}

void NumberField::recheck() {
  // A field with no check counts as acceptable.
  const bool ok = !check_ || check_(text());
  if (ok == acceptable_) return;
  acceptable_ = ok;
  applyOutline();
}

void NumberField::applyOutline() {
  if (acceptable_) {
    if (!styleSheet().isEmpty()) setStyleSheet(QString());
    return;
  }
  // A window colour whose lightness is below 50 counts as dark and picks the dark scheme's error
  // colour; 50 or more picks the light one.
  const bool dark = TonalPalette::lightnessOf(palette().color(QPalette::Window)) < 50;
  const QColor error =
      (dark ? AppTheme::dark(QStringLiteral("en")) : AppTheme::light(QStringLiteral("en"))).scheme.error;
  const QString sheet =
      QStringLiteral("QLineEdit { border: 2px solid %1; padding: 1px 5px; }").arg(error.name());
  // Setting a style sheet re-polishes the field, which may report a palette change again.
  if (sheet != styleSheet()) setStyleSheet(sheet);
}

void NumberField::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  // A theme switch changes the error colour.
  if (event->type() == QEvent::PaletteChange && !acceptable_) applyOutline();
}

}  // namespace orbel
