#pragma once

#include <QPainter>
#include <QPointF>
#include <QSizeF>
#include <optional>

#include "design/canvas/canvas_colors.h"
#include "design/canvas/canvas_layer.h"
#include "design/canvas/element_painter.h"
#include "design/canvas/image_preview_cache.h"
#include "design/canvas/world_polyline_cache.h"
#include "design/model/design_document.h"

namespace orbel {

// One frame of the design canvas: the work area and grid, the elements in their groups'
// colours, image previews, the selection frame with its handles, the marquee and the shape
// being drawn. Built by the canvas on every change; painting goes through a cached layer so a
// pan or zoom redraws only what it must.
class DesignPainter {
 public:
  static constexpr double kHandleReach = 8;  // pixels
  static constexpr double kHandleSquare = 8;
  static constexpr double kHandleDot = 4;

  struct Frame {
    DesignDocument doc;
    QPointF pan;
    double scale = 8;
    std::optional<Rect> marquee;
    bool marqueeLeftToRight = true;
    int previewRevision = 0;
    QSizeF workArea{150, 150};
    std::optional<ShapeType> drawTool;
    Point drawStart;
    Point drawPoint;
    CanvasColors colors = CanvasColors::light();
    QString locale;
    Qt::LayoutDirection direction = Qt::LeftToRight;

    bool operator==(const Frame&) const = default;
  };

  DesignPainter(Frame frame, WorldPolylineCache& cache, const ImagePreviewCache* previews, CanvasLayer* layer)
      : frame_(std::move(frame)), cache_(cache), previews_(previews), layer_(layer) {}

  const Frame& frame() const { return frame_; }
  void paint(QPainter& p, QSizeF size, qreal dpr = 1) const;
  bool shouldRepaint(const DesignPainter& old) const { return !(frame_ == old.frame_); }

  // The handle (0..7) within 8 pixels of the screen point, else −1 (also for zero bounds).
  static int hitHandle(const Rect& bounds, QPointF screen, QPointF pan, double scale);

 private:
  std::size_t layerKey(const ElementPainter& elements) const;

  Frame frame_;
  WorldPolylineCache& cache_;
  const ImagePreviewCache* previews_;
  CanvasLayer* layer_;
};

}  // namespace orbel
