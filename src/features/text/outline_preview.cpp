/*
 * Fits polylines into a rectangle and paints them. The widget uses this in its own paint event,
 * and other painters such as the font tiles reach it through the static paint. The setters store
 * their value and schedule a repaint. paintEvent falls back to the word-wrapped placeholder
 * whenever paint reports that nothing was drawn.
 */
#include "features/text/outline_preview.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <limits>

namespace orbel {

OutlinePreview::OutlinePreview(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(80);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
}

void OutlinePreview::setOutlines(std::vector<Polyline> outlines) {
  outlines_ = std::move(outlines);
  update();
}

void OutlinePreview::setFill(bool fill) {
  fill_ = fill;
  update();
}

void OutlinePreview::setPlaceholder(const QString& text) {
  placeholder_ = text;
  update();
}

bool OutlinePreview::paint(QPainter& painter, const QRectF& area, const std::vector<Polyline>& outlines,
                           bool fill, double margin, const QColor& color) {
  // The bounds start inverted so the first point sets both ends. any stays false when every
  // polyline is empty.
  double minX = std::numeric_limits<double>::max(), minY = minX;
  double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
  bool any = false;
  for (const Polyline& p : outlines) {
    for (const Point& q : p.points) {
      minX = std::min(minX, q.x);
      maxX = std::max(maxX, q.x);
      minY = std::min(minY, q.y);
      maxY = std::max(maxY, q.y);
      any = true;
    }
  }
  const QRectF inner = area.adjusted(margin, margin, -margin, -margin);
  // A margin that leaves no positive area counts as nothing drawn, just like having no points.
  if (!any || inner.width() <= 0 || inner.height() <= 0) return false;
  // The 1e-9 floor keeps a single point, or a purely horizontal or vertical line, from dividing by
  // zero.
  const double w = std::max(maxX - minX, 1e-9);
  const double h = std::max(maxY - minY, 1e-9);
  // One scale for both axes keeps the proportions. Worked: outlines 100 by 20 units in a 200 by
  // 100 inner area give k = min(2, 5) = 2.
  const double k = std::min(inner.width() / w, inner.height() / h);
  const double ox = inner.center().x() - (minX + w / 2) * k;
  // y is flipped because outline y grows upward and screen y downward: the centre's y is added
  // here and each point's y is subtracted below.
  const double oy = inner.center().y() + (minY + h / 2) * k;
  QPainterPath path;
  // The even-odd rule leaves inner contours, such as the counter of an "o", unfilled.
  path.setFillRule(Qt::OddEvenFill);
  for (const Polyline& p : outlines) {
    if (p.points.empty()) continue;
    path.moveTo(ox + p.points[0].x * k, oy - p.points[0].y * k);
    for (size_t i = 1; i < p.points.size(); ++i) path.lineTo(ox + p.points[i].x * k, oy - p.points[i].y * k);
    if (p.closed) path.closeSubpath();
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (fill) {
    painter.fillPath(path, color);
  } else {
    painter.strokePath(path, QPen(color, 1));
  }
  painter.restore();
  return true;
}

void OutlinePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor ink = palette().color(QPalette::Text);
  if (!paint(painter, rect(), outlines_, fill_, kMargin, ink)) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, placeholder_);
  }
}

}  // namespace orbel
