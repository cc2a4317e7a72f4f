/*
 * Paints the traced picture faintly with the outlines over it, fitted into the widget with an
 * 8-pixel margin; setPicture and setOutlines only store their input and schedule a repaint.
 */
#include "features/trace/trace_preview.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orbel {

TracePreview::TracePreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tracePreview"));
  setMinimumSize(200, 160);
}

void TracePreview::setPicture(const QImage& picture, QSizeF size) {
  picture_ = picture;
  size_ = size;
  update();
}

void TracePreview::setOutlines(std::vector<VectorPath> outlines) {
  outlines_ = std::move(outlines);
  update();
}

void TracePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().base());
  if (picture_.isNull() || size_.isEmpty()) return;
  // Fits both axes: a 360×300 widget showing 96×54 units gives min(344/96, 284/54), about 3.58
  // pixels per unit.
  const double scale = std::min((width() - 16) / size_.width(), (height() - 16) / size_.height());
  // Also stops a widget 16 pixels or smaller, where the scale is zero or negative.
  if (!(scale > 0)) return;
  const QSizeF shown = size_ * scale;
  const QRectF target((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(),
                      shown.height());
  p.setOpacity(0.35);
  p.drawImage(target, picture_);
  p.setOpacity(1);
  // Outline units are y up around the picture's centre; the widget's y runs down.
  p.translate(target.center());
  p.scale(scale, -scale);
  // All outlines go into one path so the odd-even rule leaves nested outlines unfilled as holes.
  QPainterPath all;
  for (const VectorPath& path : outlines_) {
    const Polyline line = path.flatten(scale, 0.5 / scale);
    if (line.points.empty()) continue;
    all.moveTo(line.points.front().x, line.points.front().y);
    for (size_t i = 1; i < line.points.size(); ++i) all.lineTo(line.points[i].x, line.points[i].y);
    if (line.closed) all.closeSubpath();
  }
  all.setFillRule(Qt::OddEvenFill);
  QColor ink = palette().highlight().color();
  ink.setAlpha(70);
  p.setBrush(ink);
  // A cosmetic pen of width 0 draws one-pixel lines whatever the scale transform.
  QPen pen(palette().highlight().color(), 0);
  pen.setCosmetic(true);
  p.setPen(pen);
  p.drawPath(all);
}

}  // namespace orbel
