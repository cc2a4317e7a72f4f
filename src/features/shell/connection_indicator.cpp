/*
 * Draws the connection link icon as a round button whose colour follows the connection phase, with
 * a rotating arc while the phase spins. setPhase is the only input: it starts or stops the looping
 * animation, refreshes the tooltip and accessible name, and repaints. Each animation tick stores
 * the angle that paintEvent uses to place the arc.
 */
#include "features/shell/connection_indicator.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "core/theme/app_colors.h"
#include "core/ui/app_icons.h"
#include "l10n/app_localizations.h"

namespace orbel {

ConnectionIndicator::ConnectionIndicator(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("ConnectionIndicator"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  spinner_ = new QVariantAnimation(this);
  spinner_->setStartValue(0.0);
  spinner_->setEndValue(360.0);
  spinner_->setDuration(1000);
  // A loop count of -1 repeats forever, one full turn from 0 to 360 degrees each second, until
  // setPhase stops it.
  spinner_->setLoopCount(-1);
  connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    spinAngle_ = value.toReal();
    update();
  });
  retranslate();
}

void ConnectionIndicator::setPhase(ConnectionPhase phase) {
  // Setting the current phase again returns early, so the spinner is not restarted from zero.
  if (phase == phase_) return;
  phase_ = phase;
  if (indicatorSpins(phase_)) {
    spinner_->start();
  } else {
    spinner_->stop();
  }
  retranslate();
  update();
}

bool ConnectionIndicator::spinning() const {
  return spinner_->state() == QAbstractAnimation::Running;
}

QColor ConnectionIndicator::tintColor() const {
  const AppColors& colors = AppColors::of();
  switch (tint()) {
    case IndicatorTint::connected:
      return colors.connected;
    case IndicatorTint::connecting:
      return colors.connecting;
    case IndicatorTint::lost:
      return colors.connectionLost;
    case IndicatorTint::failed:
      return colors.connectionFailed;
    case IndicatorTint::idle:
      // Idle falls through to the shared return, which also covers any value not listed here.
      break;
  }
  return colors.idle;
}

void ConnectionIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = tintColor();
  // The circle keeps a 4-pixel margin on each side for the focus ring. At the 48 by 48 size hint,
  // side is 40 and the circle starts at (4, 4).
  const int side = qMin(width(), height()) - 8;
  const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
  QColor fill = color;
  // Hovering deepens the fill from 16 to 24 percent opacity.
  fill.setAlphaF(underMouse() ? 0.24 : 0.16);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(circle);
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(-2, -2, 2, 2));
  }
  // The icon is 11/20 of the circle: 22 pixels for a side of 40.
  const int iconSide = side * 11 / 20;
  const QRect iconRect(static_cast<int>(circle.center().x()) - iconSide / 2,
                       static_cast<int>(circle.center().y()) - iconSide / 2, iconSide, iconSide);
  appIcon(AppIcon::link, color).paint(&painter, iconRect);
  // The arc spans 100 degrees and is inset 1.5 pixels, so the 2.5-pixel pen stays inside the
  // circle. Its start is the negated angle, so it turns clockwise as the angle grows.
  if (spinning()) {
    QPen pen(color, 2.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise.
    painter.drawArc(circle.adjusted(1.5, 1.5, -1.5, -1.5), static_cast<int>(-spinAngle_ * 16), 100 * 16);
  }
}

void ConnectionIndicator::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  // Palette changes trigger a repaint because the colours are read at paint time.
  if (event->type() == QEvent::PaletteChange) update();
  QAbstractButton::changeEvent(event);
}

void ConnectionIndicator::retranslate() {
  const AppLocalizations& l10n = AppLocalizations::of();
  const QString text = indicatorText(phase_, l10n);
  setToolTip(l10n.connectionIndicatorTooltip(text));
  setAccessibleName(text);
}

}  // namespace orbel
