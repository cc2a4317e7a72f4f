/*
 * Walks a widget tree and collects every text that does not fit the widget showing it.
 * findLayoutFaults first compares a root that has a layout with its minimum size hint, then visits
 * the root and each descendant visible relative to it. It hands labels to checkLabel and buttons
 * to checkButton, and both append to one shared fault vector. nameOf gives each fault a readable
 * widget name. Width and height comparisons allow a pixel of slack, or two for plain-text height,
 * while the root's minimum size allows none.
 */
#include "layout_check.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

namespace orbel::gallery {

namespace {

// Uses the widget's own object name when it has one. Otherwise it prefixes the class name with the
// nearest named ancestor, giving "IndicatorPhases/QLabel" for an unnamed label in that sheet, or
// the bare class name when no ancestor is named.
QString nameOf(const QWidget* widget) {
  if (!widget->objectName().isEmpty()) return widget->objectName();
  QString path = QString::fromLatin1(widget->metaObject()->className());
  for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
    if (!parent->objectName().isEmpty()) return parent->objectName() + QLatin1Char('/') + path;
  }
  return path;
}

// Text a label shows as plain lines (rich text is checked by its size hint instead).
bool isPlain(const QLabel* label) {
  return label->textFormat() == Qt::PlainText ||
         (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

// Word-wrapped labels are judged by heightForWidth at their current width. Rich text is judged by
// the width of its size hint. Plain text is measured line by line against the contents rectangle.
// Each route reports at most one fault per label.
void checkLabel(QLabel* label, std::vector<LayoutFault>& faults) {
  const QString text = label->text();
  if (text.isEmpty()) return;
  const QRect area = label->contentsRect();
  // A negative indent counts as zero in the width sum.
  const int indent = label->indent() > 0 ? label->indent() : 0;
  if (label->wordWrap()) {
    const int needed = label->heightForWidth(label->width());
    if (needed > label->height() + 1) {
      faults.push_back(
          {nameOf(label), text,
           QStringLiteral("wrapped text needs %1 px of height, has %2").arg(needed).arg(label->height())});
    }
    return;
  }
  if (!isPlain(label)) {
    if (label->sizeHint().width() > label->width() + 1) {
      faults.push_back(
          {nameOf(label), text,
           QStringLiteral("needs %1 px, has %2").arg(label->sizeHint().width()).arg(label->width())});
    }
    return;
  }
  const QFontMetrics metrics(label->font());
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const int needed = metrics.horizontalAdvance(line) + indent;
    if (needed > area.width() + 1) {
      faults.push_back(
          {nameOf(label), text, QStringLiteral("needs %1 px, has %2").arg(needed).arg(area.width())});
      // The first line that is too wide ends the check, so the height test below runs only when
      // every line fits.
      return;
    }
  }
  // For "a\nb\nc" at a 16 px line height this needs 48 px, and a fault is recorded only below 46
  // px of contents height.
  const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
  if (metrics.height() * lines > area.height() + 2) {
    faults.push_back(
        {nameOf(label), text,
         QStringLiteral("needs %1 px of height, has %2").arg(metrics.height() * lines).arg(area.height())});
  }
}

// Skips buttons without text and icon-only tool buttons. Any other button must reach its size hint
// in both width and height, within a pixel.
void checkButton(QAbstractButton* button, std::vector<LayoutFault>& faults) {
  if (button->text().isEmpty()) return;
  if (auto* tool = qobject_cast<QToolButton*>(button);
      tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
    return;
  const QSize hint = button->sizeHint();
  if (hint.width() > button->width() + 1 || hint.height() > button->height() + 1) {
    faults.push_back({nameOf(button), button->text(),
                      QStringLiteral("needs %1×%2 px, has %3×%4")
                          .arg(hint.width())
                          .arg(hint.height())
                          .arg(button->width())
                          .arg(button->height())});
  }
}

}  // namespace

std::vector<LayoutFault> findLayoutFaults(QWidget* root) {
  std::vector<LayoutFault> faults;
  const QSize minimum = root->minimumSizeHint();
  // Only a root with a layout is checked against its minimum size hint.
  if (root->layout() && (minimum.width() > root->width() || minimum.height() > root->height())) {
    faults.push_back({nameOf(root), QString(),
                      QStringLiteral("needs at least %1×%2 px, was given %3×%4")
                          .arg(minimum.width())
                          .arg(minimum.height())
                          .arg(root->width())
                          .arg(root->height())});
  }
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  // findChildren returns every descendant but not the root itself, so the root is added at the
  // front.
  widgets.prepend(root);
  for (QWidget* widget : widgets) {
    // Descendants hidden relative to the root are skipped, but the root is always checked.
    if (widget != root && !widget->isVisibleTo(root)) continue;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      checkLabel(label, faults);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      checkButton(button, faults);
    }
  }
  return faults;
}

}  // namespace orbel::gallery
