/*
 * Draws the design in world coordinates through the transform (scale, −scale, pan), culling
 * against the visible world rectangle derived from the screen rectangle. Elements are bucketed by
 * group and drawn in group-list order. A filled vector group is drawn as one odd-even fill plus
 * its open outlines. In other groups, outlines are batched by pen, and elements with no path
 * (pictures and placeholders) are drawn afterwards with their preview or a tinted box and a type
 * label. Geometry and bounds come from WorldPolylineCache, and zero bounds are never culled.
 */
#include "design/canvas/element_painter.h"

#include <QPainterPath>
#include <cmath>
#include <unordered_map>

#include "design/model/localized_names.h"

namespace orbel {

namespace {

constexpr double kStroke = 1;
constexpr double kSelectedStroke = 1;

// Scales the existing alpha rather than replacing it, so a colour that is already translucent ends
// up fainter still.
QColor withAlpha(QColor c, double opacity) {
  c.setAlphaF(c.alphaF() * opacity);
  return c;
}

// A cosmetic pen keeps its width in device pixels even under the world transform's scale.
QPen cosmeticPen(const QColor& c, double width) {
  QPen pen(c, width);
  pen.setCosmetic(true);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

// Inclusive overlap on both axes: rectangles that only touch at an edge count as meeting.
bool meets(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

ElementPainter::ElementPainter(const DesignDocument& doc, WorldPolylineCache& cache,
                               const ImagePreviewCache* previews, const CanvasColors& colors, QPointF pan,
                               double scale)
    : doc_(doc),
      cache_(cache),
      previews_(previews),
      colors_(colors),
      pan_(pan),
      scale_(scale),
      selected_(doc.selectedIds().begin(), doc.selectedIds().end()) {
  labelFont_.setPixelSize(10);
}

QTransform ElementPainter::worldTransform() const {
  // Maps world (x, y) to screen (x·scale + pan.x, pan.y − y·scale).
  return QTransform(scale_, 0, 0, -scale_, pan_.x(), pan_.y());
}

QRectF ElementPainter::screenRect(const Rect& r) const {
  return QRectF(QPointF(r.left * scale_ + pan_.x(), pan_.y() - r.bottom * scale_),
                QPointF(r.right * scale_ + pan_.x(), pan_.y() - r.top * scale_));
}

void ElementPainter::drawBackground(QPainter& p, const QRectF& screen) const {
  p.fillRect(screen, colors_.background);
}

void ElementPainter::drawWorkArea(QPainter& p, QSizeF workArea, const QRectF& screen) const {
  const double w = workArea.width();
  const double h = workArea.height();
  // Written as !(w > 0) so NaN sizes are rejected as well as zero or negative ones.
  if (!(w > 0) || !(h > 0)) return;
  const QRectF area = screenRect({0, 0, w, h});
  p.fillRect(area.intersected(screen), colors_.workAreaFill);
  // Only the lines that cross the visible part are drawn; the grid is the same either way.
  const QRectF seen = area.intersected(screen);
  if (!seen.isEmpty()) {
    const int last = static_cast<int>(std::ceil(std::max(w, h)));
    // i0..i1 are the millimetre columns in view. Example: scale 8, pan.x 100 and seen.left 140
    // give i0 = 5.
    const int i0 = std::max(0, static_cast<int>(std::floor((seen.left() - pan_.x()) / scale_)));
    const int i1 = std::min(last, static_cast<int>(std::ceil((seen.right() - pan_.x()) / scale_)));
    // Rows run the other way: the screen bottom maps to the lowest world y.
    const int j0 = std::max(0, static_cast<int>(std::floor((pan_.y() - seen.bottom()) / scale_)));
    const int j1 = std::min(last, static_cast<int>(std::ceil((pan_.y() - seen.top()) / scale_)));
    std::vector<QLineF> minorLines, majorLines;
    // The i ≤ w test stops at the real width when it is not whole, since last only bounds the
    // larger side rounded up.
    for (int i = i0; i <= i1 && i <= w; ++i) {
      const double x = i * scale_ + pan_.x();
      (i % 10 == 0 ? majorLines : minorLines).push_back(QLineF(x, area.top(), x, area.bottom()));
    }
    for (int j = j0; j <= j1 && j <= h; ++j) {
      const double y = pan_.y() - j * scale_;
      (j % 10 == 0 ? majorLines : minorLines).push_back(QLineF(area.left(), y, area.right(), y));
    }
    p.save();
    // Grid lines are drawn without antialiasing, inside save/restore so the caller's hint comes
    // back afterwards.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(colors_.gridMinor, 0.5));
    p.drawLines(minorLines.data(), static_cast<int>(minorLines.size()));
    p.setPen(QPen(colors_.gridMajor, 1));
    p.drawLines(majorLines.data(), static_cast<int>(majorLines.size()));
    p.restore();
  }
  p.setPen(QPen(colors_.border, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRect(area);
}

void ElementPainter::drawElements(QPainter& p, Part part, const QRectF& screen) const {
  // Inverse of the world mapping applied to the screen corners; screen top gives the larger world
  // y.
  const Rect visible =
      Rect::spanned({(screen.left() - pan_.x()) / scale_, (pan_.y() - screen.top()) / scale_},
                    {(screen.right() - pan_.x()) / scale_, (pan_.y() - screen.bottom()) / scale_});
  // One pass over the elements, sorted into their groups in document order.
  std::unordered_map<int, std::vector<ElementPtr>> byGroup;
  // Each bucket keeps document order, so elements within a group draw in document order.
  for (const ElementPtr& e : doc_.elements()) byGroup[e->groupIndex()].push_back(e);
  for (const DesignGroup& g : doc_.groups()) {
    auto it = byGroup.find(g.index);
    if (it == byGroup.end()) continue;
    const std::vector<ElementPtr>& elements = it->second;
    if (g.type == GroupType::vector && g.settings.fill) {
      bool anySelected = false;
      for (const ElementPtr& e : elements) anySelected = anySelected || isSelected(e->id());
      // A filled group is drawn whole in the selected pass when any member is selected, else in
      // the unselected pass. Part::all always draws it.
      if (part == Part::all || (part == Part::selected) == anySelected)
        drawFilledGroup(p, elements, g, anySelected);
      continue;
    }
    // Outlines first, a pen and a transform per colour rather than per element (a state change
    // costs more than a small outline); pictures and empty elements after them, on top.
    const QColor base = g.settings.output ? QColor::fromRgba(g.color) : colors_.outputOff;
    std::vector<const QPainterPath*> plain, chosen;
    std::vector<const ElementPtr*> boxes;
    for (const ElementPtr& e : elements) {
      const bool selected = isSelected(e->id());
      if (part != Part::all && (part == Part::selected) != selected) continue;
      const WorldPolylineCache::Entry& entry = cache_.get(e);
      // Elements with zero bounds are never culled here.
      if (!entry.bounds.isZero() && !meets(entry.bounds, visible)) continue;
      // Elements without a path go to boxes and are drawn after all outlines, so they sit on top.
      if (entry.path.isEmpty()) {
        boxes.push_back(&e);
      } else {
        (selected ? chosen : plain).push_back(&entry.path);
      }
    }
    if (!plain.empty() || !chosen.empty()) {
      // The caller's transform is kept and composed after the world transform, then put back for
      // the boxes.
      const QTransform screen = p.transform();
      p.setTransform(worldTransform() * screen);
      p.setBrush(Qt::NoBrush);
      p.setPen(cosmeticPen(base, kStroke));
      for (const QPainterPath* path : plain) p.drawPath(*path);
      p.setPen(cosmeticPen(colors_.selected, kSelectedStroke));
      for (const QPainterPath* path : chosen) p.drawPath(*path);
      p.setTransform(screen);
    }
    // drawElement repeats the culling and selection checks for each box.
    for (const ElementPtr* e : boxes) drawElement(p, *e, g, visible);
  }
}

void ElementPainter::drawElement(QPainter& p, const ElementPtr& e, const DesignGroup& g,
                                 const Rect& visible) const {
  const WorldPolylineCache::Entry& entry = cache_.get(e);
  if (!entry.bounds.isZero() && !meets(entry.bounds, visible)) return;
  const bool selected = isSelected(e->id());
  const QColor base = g.settings.output ? QColor::fromRgba(g.color) : colors_.outputOff;
  const QColor stroke = selected ? colors_.selected : base;
  const double width = selected ? kSelectedStroke : kStroke;
  if (!entry.path.isEmpty()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(cosmeticPen(stroke, width));
    const QTransform screen = p.transform();
    p.setTransform(worldTransform() * screen);
    p.drawPath(entry.path);
    p.setTransform(screen);
    return;
  }
  // An element with neither a path nor bounds draws nothing.
  if (entry.bounds.isZero()) return;
  const QRectF r = screenRect(entry.bounds);
  const QImage* preview = previews_ ? previews_->preview(e->id()) : nullptr;
  if (!preview) {
    // Until a preview exists, a placeholder is filled with the selection-frame colour when
    // selected, else the group colour at 30 %.
    p.fillRect(r, selected ? colors_.selectionFrame : withAlpha(base, 0.3));
  } else {
    p.fillRect(r, colors_.imageBackdrop);
    // Previews are grey already (burnt is dark), so a group with output off needs no conversion.
    p.drawImage(r, *preview);
    // Output-off groups get a veil of the work-area fill, lighter when selected (0.4) than not
    // (0.72).
    if (!g.settings.output) p.fillRect(r, withAlpha(colors_.workAreaFill, selected ? 0.4 : 0.72));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(cosmeticPen(stroke, width));
  p.drawRect(r);
  p.setFont(labelFont_);
  // The label is inset 4 px left and 2 px down in a 14 px row, with its width clamped at zero for
  // very narrow boxes.
  p.drawText(QRectF(r.left() + 4, r.top() + 2, std::max(0.0, r.width() - 4), 14),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, localizedTypeName(*e));
}

void ElementPainter::drawFilledGroup(QPainter& p, const std::vector<ElementPtr>& elements,
                                     const DesignGroup& g, bool anySelected) const {
  const QColor color =
      anySelected ? colors_.selected : (g.settings.output ? QColor::fromRgba(g.color) : colors_.outputOff);
  QPainterPath closed;
  // Odd-even filling makes closed paths nested inside one another appear as holes.
  closed.setFillRule(Qt::OddEvenFill);
  std::vector<const QPainterPath*> open;
  for (const ElementPtr& e : elements) {
    const WorldPolylineCache::Entry& entry = cache_.getSplit(e);
    if (!entry.closedPath.isEmpty()) closed.addPath(entry.closedPath);
    for (const QPainterPath& o : entry.openPaths) open.push_back(&o);
  }
  p.save();
  p.setTransform(worldTransform() * p.transform());
  p.setPen(Qt::NoPen);
  // Closed paths are filled at 55 % of the colour's alpha, with no outline; open paths are then
  // stroked.
  p.setBrush(withAlpha(color, 0.55));
  p.drawPath(closed);
  p.setBrush(Qt::NoBrush);
  p.setPen(cosmeticPen(color, anySelected ? kSelectedStroke : kStroke));
  for (const QPainterPath* o : open) p.drawPath(*o);
  p.restore();
}

}  // namespace orbel
