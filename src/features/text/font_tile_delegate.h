#pragma once

#include <QSize>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

#include "design/model/polyline.h"

namespace orbel {

// Paints a font of the text dialog's browser: its name, a check mark when selected, and the
// sample text drawn in the font. The sample comes from a lookup that answers null until it has
// been baked (the lookup asks for the bake) and an empty list when the font gave nothing.
class FontTileDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using SampleLookup = std::function<const std::vector<Polyline>*(int familyIndex)>;

  FontTileDelegate(SampleLookup lookup, QObject* parent = nullptr);

  void setTileSize(QSize size) { tileSize_ = size; }
  void setCannotDisplayText(const QString& text) { cannotDisplay_ = text; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  SampleLookup lookup_;
  QSize tileSize_{198, 80};
  QString cannotDisplay_;
};

}  // namespace orbel
