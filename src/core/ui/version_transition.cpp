/*
 * Stacks three centred labels with no margins. The new version is semi-bold and tinted with the
 * palette's highlight, a small arrow sits at 80% of the font size, and the current version comes
 * last.
 */
#include "core/ui/version_transition.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace orbel {

VersionTransition::VersionTransition(const QString& newVersion, const QString& currentVersion,
                                     QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  newVersion_ = new QLabel(newVersion, this);
  QFont strong = newVersion_->font();
  strong.setWeight(QFont::DemiBold);
  newVersion_->setFont(strong);
  arrow_ = new QLabel(QStringLiteral("↑"), this);
  QFont small = arrow_->font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  arrow_->setFont(small);
  currentVersion_ = new QLabel(currentVersion, this);
  for (QLabel* label : {newVersion_, arrow_, currentVersion_}) {
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label);
  }
  applyColours();
}

void VersionTransition::setTexts(const QString& newVersion, const QString& currentVersion) {
  newVersion_->setText(newVersion);
  currentVersion_->setText(currentVersion);
}

// Only the new version's label gets its own palette; the other two follow the widget's.
void VersionTransition::applyColours() {
  // The theme's palette carries the primary colour as its highlight.
  QPalette palette = newVersion_->palette();
  palette.setColor(QPalette::WindowText, this->palette().color(QPalette::Highlight));
  newVersion_->setPalette(palette);
}

// A theme change brings a new palette, so the tint is taken again from its highlight.
void VersionTransition::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColours();
  QWidget::changeEvent(event);
}

}  // namespace orbel
