/*
 * Paints one canvas frame in world millimetres mapped to screen pixels as (x·scale + pan.x, pan.y
 * − y·scale), so world y grows upward. The static part (background, work area and unselected
 * elements) is drawn first. With a CanvasLayer it goes through that layer, keyed by layerKey;
 * without one it is drawn directly on every paint. The selected elements are then drawn live on
 * top, followed by the selection frame with its eight handles, the marquee and the shape being
 * drawn. hitHandle uses the same handle points and mapping as the painted handles, so hit testing
 * matches what is shown.
 */
#include "design/canvas/design_painter.h"

#include <QHash>
#include <QLineF>
#include <functional>

#include "design/canvas/element_painter.h"
#include "design/canvas/selection_resize.h"

namespace orbel {

namespace {

// Mixes v into seed with shifts of the running seed, so the same values combined in another order
// give another key.
void combine(std::size_t& seed, std::size_t v) {
  seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

std::size_t hashDouble(double v) {
  return std::hash<double>{}(v);
}

}  // namespace

// Tests the handles in order 0..7 and returns the first within reach, so on a tiny selection where
// handles overlap the lowest index wins. Example: scale 8, pan (100, 400), handle at world (10, 5)
// lies at screen (180, 360).
int DesignPainter::hitHandle(const Rect& bounds, QPointF screen, QPointF pan, double scale) {
  if (bounds.isZero()) return -1;
  for (int i = 0; i < 8; ++i) {
    const Point w = SelectionResize::handlePoint(bounds, i);
    // Same world-to-screen mapping as paint, with y flipped.
    const QPointF s(w.x * scale + pan.x(), pan.y() - w.y * scale);
    if (QLineF(s, screen).length() <= kHandleReach) return i;
  }
  return -1;
}

std::size_t DesignPainter::layerKey(const ElementPainter& elements) const {
  // The layer holds everything the selection does not: it stays valid while only selected
  // elements change (a drag), and changes with any other element, group, colour or scale.
  std::size_t seed = hashDouble(frame_.scale);
  combine(seed, hashDouble(frame_.workArea.width()));
  combine(seed, hashDouble(frame_.workArea.height()));
  // The preview revision is part of the key so a newly stored image preview redraws the layer.
  combine(seed, static_cast<std::size_t>(frame_.previewRevision));
  combine(seed, qHash(frame_.locale));
  combine(seed, frame_.colors.background.rgba());
  combine(seed, frame_.colors.workAreaFill.rgba());
  for (const DesignGroup& g : frame_.doc.groups()) {
    combine(seed, static_cast<std::size_t>(g.index));
    // Group flags are packed into one value: bit 0 output, bit 1 fill, and the group type from bit
    // 2 up.
    combine(seed, g.color);
    combine(seed, (g.settings.output ? 1U : 0U) | (g.settings.fill ? 2U : 0U) |
                      (static_cast<unsigned>(g.type) << 2));
  }
  for (const ElementPtr& e : frame_.doc.elements()) {
    if (elements.isSelected(e->id())) {
      // A selected element adds a constant 1, so moving it keeps the key. Selecting or deselecting
      // an element still changes the key, because its pointer hash is swapped for 1.
      combine(seed, 1);
      continue;
    }
    // Unselected elements are keyed by object address, so replacing an element object changes the
    // key, while an edit that keeps the same object does not.
    combine(seed, std::hash<const void*>{}(e.get()));
  }
  return seed;
}

void DesignPainter::paint(QPainter& p, QSizeF size, qreal dpr) const {
  const Frame& f = frame_;
  cache_.retain(f.doc.elements());
  // Painter at the frame's own pan, used for the live selected part and for the selection test in
  // layerKey.
  ElementPainter elements(f.doc, cache_, previews_, f.colors, f.pan, f.scale);
  const QRectF all(QPointF(0, 0), size);
  p.save();
  p.setClipRect(all);
  p.setRenderHint(QPainter::Antialiasing);
  // The layer passes its own pan and screen rectangle, so the static part is built with a painter
  // at that pan rather than f.pan.
  auto renderStatic = [&](QPainter& lp, QPointF pan, const QRectF& screen) {
    ElementPainter at(f.doc, cache_, previews_, f.colors, pan, f.scale);
    at.drawBackground(lp, screen);
    at.drawWorkArea(lp, f.workArea, screen);
    at.drawElements(lp, ElementPainter::Part::unselected, screen);
  };
  if (layer_) {
    layer_->draw(p, size, dpr, f.pan, layerKey(elements), renderStatic);
    // Selected elements are drawn after the static part so they always appear on top of it.
    elements.drawElements(p, ElementPainter::Part::selected, all);
  } else {
    renderStatic(p, f.pan, all);
    elements.drawElements(p, ElementPainter::Part::selected, all);
  }

  if (const std::optional<Rect> b = f.doc.selectionBounds()) {
    // The world bottom edge is the larger y and maps to the screen top, hence bottom in the first
    // corner.
    const QRectF r(QPointF(b->left * f.scale + f.pan.x(), f.pan.y() - b->bottom * f.scale),
                   QPointF(b->right * f.scale + f.pan.x(), f.pan.y() - b->top * f.scale));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(f.colors.selectionFrame, 1));
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
      const Point w = SelectionResize::handlePoint(*b, i);
      const QPointF c(w.x * f.scale + f.pan.x(), f.pan.y() - w.y * f.scale);
      // Even handle indices are drawn as squares and odd ones as dots.
      if (i % 2 == 0) {
        p.fillRect(QRectF(c.x() - kHandleSquare / 2, c.y() - kHandleSquare / 2, kHandleSquare, kHandleSquare),
                   f.colors.handle);
      } else {
        p.setBrush(QColor::fromRgba(0xFF2196F3));
        p.drawEllipse(c, kHandleDot, kHandleDot);
      }
    }
  }

  if (f.marquee) {
    // The marquee is blue when dragged left to right and green otherwise, filled at 15 % opacity.
    const QColor base = f.marqueeLeftToRight ? QColor(Qt::blue) : QColor(Qt::green);
    QColor fill = base;
    fill.setAlphaF(0.15);
    const Rect& m = *f.marquee;
    const QRectF r(QPointF(m.left * f.scale + f.pan.x(), f.pan.y() - m.bottom * f.scale),
                   QPointF(m.right * f.scale + f.pan.x(), f.pan.y() - m.top * f.scale));
    p.fillRect(r, fill);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(base, 1));
    p.drawRect(r);
  }

  if (f.drawTool) {
    QColor c = f.colors.selected;
    c.setAlphaF(0.6);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, 1.5));
    const QPointF a(f.drawStart.x * f.scale + f.pan.x(), f.pan.y() - f.drawStart.y * f.scale);
    const QPointF b(f.drawPoint.x * f.scale + f.pan.x(), f.pan.y() - f.drawPoint.y * f.scale);
    switch (*f.drawTool) {
      case ShapeType::circle: {
        // For a circle the start point is the centre and the pointer lies on the rim, which
        // matches the radius DrawSnap gives the drawn circle.
        const double r = QLineF(a, b).length();
        p.drawEllipse(a, r, r);
        break;
      }
      case ShapeType::rect:
      case ShapeType::roundedRect:
        // Normalised so a drag up or to the left still gives a positive rectangle.
        p.drawRect(QRectF(a, b).normalized());
        break;
      case ShapeType::line:
        p.drawLine(a, b);
        break;
    }
  }
  p.restore();
}

}  // namespace orbel
