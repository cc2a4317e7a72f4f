#pragma once

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QSizeF>
#include <unordered_set>

#include "design/canvas/canvas_colors.h"
#include "design/canvas/image_preview_cache.h"
#include "design/canvas/world_polyline_cache.h"
#include "design/model/design_document.h"

namespace orbel {

// Draws the parts of a canvas frame that belong to the design: the work area with its grid and
// the elements group by group. The frame painter calls it for its cached layer (everything not
// selected) and for the live part on top (the selection).
class ElementPainter {
 public:
  // Which elements to draw. A filled group is drawn whole: with the selection when any of its
  // elements is selected, else with the rest.
  enum class Part { all, unselected, selected };

  ElementPainter(const DesignDocument& doc, WorldPolylineCache& cache, const ImagePreviewCache* previews,
                 const CanvasColors& colors, QPointF pan, double scale);

  void drawBackground(QPainter& p, const QRectF& screen) const;
  // The work area, its millimetre grid (every tenth line darker) and its border; only what
  // meets the screen rectangle.
  void drawWorkArea(QPainter& p, QSizeF workArea, const QRectF& screen) const;
  // The elements of the part whose bounds meet the screen rectangle, in group-list order.
  void drawElements(QPainter& p, Part part, const QRectF& screen) const;

  bool isSelected(const QString& id) const { return selected_.count(id) > 0; }
  bool hasSelection() const { return !selected_.empty(); }

 private:
  void drawElement(QPainter& p, const ElementPtr& e, const DesignGroup& g, const Rect& visible) const;
  void drawFilledGroup(QPainter& p, const std::vector<ElementPtr>& elements, const DesignGroup& g,
                       bool anySelected) const;
  QTransform worldTransform() const;
  QRectF screenRect(const Rect& r) const;

  const DesignDocument& doc_;
  WorldPolylineCache& cache_;
  const ImagePreviewCache* previews_;
  const CanvasColors& colors_;
  QPointF pan_;
  double scale_;
  std::unordered_set<QString> selected_;
  QFont labelFont_;
};

}  // namespace orbel
