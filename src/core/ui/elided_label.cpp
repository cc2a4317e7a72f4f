/*
 * Keeps the whole text in full_ and shows it elided on the right to the width of its contents
 * rect. The elision is redone on each new text and each resize.
 */
#include "core/ui/elided_label.h"

#include <QFontMetrics>

namespace orbel {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  // Ignored width lets the layout narrow the label below the length of its text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
  full_ = text;
  setToolTip(text);
  setAccessibleName(text);
  elide();
}

QSize ElidedLabel::minimumSizeHint() const {
  // Room for the ellipsis at least; the rest comes from the layout.
  return {fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLabel::elide() {
  setText(fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width()));
}

}  // namespace orbel
