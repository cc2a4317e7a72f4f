/*
 * Paints one font entry per list item: a rounded frame, the elided family name, a check mark when
 * selected, and the family's sample outlines taken from the lookup. Every item reports the single
 * size set through setTileSize, so the owner resizes all tiles by setting it and laying the list
 * out again. The item's UserRole carries the family index passed to the lookup.
 */
#include "features/text/font_tile_delegate.h"

#include <QApplication>
#include <QPainter>

#include "features/text/outline_preview.h"

namespace orbel {

FontTileDelegate::FontTileDelegate(SampleLookup lookup, QObject* parent)
    : QStyledItemDelegate(parent), lookup_(std::move(lookup)) {}

QSize FontTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return tileSize_;
}

void FontTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  // Inset by 2 px so neighbouring tiles keep a gap and the 2 px selection pen stays inside the
  // cell.
  const QRect r = option.rect.adjusted(2, 2, -2, -2);
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette& pal = option.palette;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(
      QPen(selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid), selected ? 2 : 1));
  painter->setBrush(pal.color(QPalette::Base));
  painter->drawRoundedRect(QRectF(r), 6, 6);

  const bool rtl = option.direction == Qt::RightToLeft;
  const QFontMetrics fm(option.font);
  const int nameHeight = fm.height() + 4;
  // Below 60 px tall the cell is laid out as a list row. An 80 px tile, 76 px after the inset,
  // stays stacked.
  const bool compact = r.height() < 60;
  // Compact rows put the name and sample side by side; tiles stack them.
  QRect nameRect = compact ? QRect(r.left() + 8, r.top(), r.width() / 2 - 8, r.height())
                           : QRect(r.left() + 8, r.top() + 2, r.width() - 16, nameHeight);
  QRect sampleRect = compact
                         ? QRect(r.left() + r.width() / 2, r.top(), r.width() / 2 - 24, r.height())
                         : QRect(r.left() + 4, r.top() + nameHeight, r.width() - 8, r.height() - nameHeight);
  // Mirrors each rectangle within r: its gap from the left edge becomes the same gap from the
  // right edge.
  if (rtl) {
    nameRect.moveRight(r.right() - (nameRect.left() - r.left()));
    sampleRect.moveLeft(r.left() + (r.right() - sampleRect.right()));
  }
  painter->setPen(pal.color(QPalette::Text));
  const QString name =
      fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, nameRect.width() - 20);
  painter->drawText(nameRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), name);
  if (selected) {
    painter->setPen(QPen(pal.color(QPalette::Highlight), 2));
    // The check mark sits in the top corner at the end of the reading direction, 12 px in from
    // both edges.
    const QPoint c = rtl ? QPoint(r.left() + 12, r.top() + 12) : QPoint(r.right() - 12, r.top() + 12);
    painter->drawLine(c + QPoint(-5, 0), c + QPoint(-1, 4));
    painter->drawLine(c + QPoint(-1, 4), c + QPoint(6, -4));
  }
  // A null answer (not baked yet, or no lookup set) draws no sample. An empty list makes
  // OutlinePreview::paint return false, which shows the cannot-display text instead.
  const std::vector<Polyline>* sample = lookup_ ? lookup_(index.data(Qt::UserRole).toInt()) : nullptr;
  if (sample) {
    if (!OutlinePreview::paint(*painter, sampleRect, *sample, true, 4, pal.color(QPalette::Text))) {
      painter->setPen(pal.color(QPalette::PlaceholderText));
      painter->drawText(sampleRect, Qt::AlignCenter, cannotDisplay_);
    }
  }
  painter->restore();
}

}  // namespace orbel
