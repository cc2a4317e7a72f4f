/*
 * Paints a thin progress bar: a translucent track, then a lighter band up to the buffered share,
 * then a solid band up to the done share. In indeterminate mode it paints a fixed stripe in the
 * middle instead. The setters store their value and request a repaint, and the painting derives
 * every shade from a single base colour.
 */
#include "features/job/job_progress_bar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orbel {

namespace {

double clamp01(double v) {
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

}  // namespace

JobProgressBar::JobProgressBar(QWidget* parent) : QWidget(parent) {
  // The height is fixed at 8 px, and half of it becomes the corner radius, which gives the bar
  // rounded pill ends.
  setFixedHeight(8);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void JobProgressBar::setValues(double value, double buffered) {
  value_ = clamp01(value);
  // The buffered share is kept at or above the value: with value 0.6 and buffered 0.4, both become
  // 0.6 and no light band is drawn.
  buffered_ = std::max(value_, clamp01(buffered));
  // Setting values always leaves indeterminate mode.
  indeterminate_ = false;
  update();
}

void JobProgressBar::setIndeterminate(bool indeterminate) {
  indeterminate_ = indeterminate;
  update();
}

void JobProgressBar::setColor(const QColor& color) {
  color_ = color;
  update();
}

void JobProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // An invalid or unset colour falls back to the palette's highlight colour.
  const QColor base = color_.isValid() ? color_ : palette().color(QPalette::Highlight);
  QColor track = base;
  track.setAlphaF(0.18);
  const QRectF all(0, 0, width(), height());
  const double radius = height() / 2.0;
  painter.setBrush(track);
  painter.drawRoundedRect(all, radius, radius);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Maps a share range to a rectangle. In right-to-left layouts it is measured from the right
  // edge: at width 200, part(0, 0.25) is x 150, width 50.
  const auto part = [&](double from, double to) {
    const double w = all.width();
    return rtl ? QRectF(w * (1 - to), 0, w * (to - from), all.height())
               : QRectF(w * from, 0, w * (to - from), all.height());
  };
  if (indeterminate_) {
    // A still stripe in the middle: something is happening, how much is unknown.
    painter.setBrush(base);
    painter.drawRoundedRect(part(0.35, 0.65), radius, radius);
    return;
  }
  // The light band is painted before the solid one, so the done share covers it.
  if (buffered_ > value_) {
    QColor light = base;
    light.setAlphaF(0.45);
    painter.setBrush(light);
    painter.drawRoundedRect(part(0, buffered_), radius, radius);
  }
  if (value_ > 0) {
    painter.setBrush(base);
    painter.drawRoundedRect(part(0, value_), radius, radius);
  }
}

}  // namespace orbel
