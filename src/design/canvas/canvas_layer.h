#pragma once

#include <QImage>
#include <QPainter>
#include <QSizeF>
#include <functional>
#include <vector>

namespace orbel {

// A picture of the canvas's unchanging part (background, work area, grid, unselected elements)
// kept between frames. A pan only moves it; when the pan runs past its margin, what is still
// valid is scrolled and only the uncovered strips are drawn again. Anything else that changes
// the picture changes the key and redraws it whole.
class CanvasLayer {
 public:
  static constexpr double kMargin = 128;  // logical pixels drawn beyond each edge

  // Draws what is inside the screen rectangle (logical pixels of a view whose pan is given).
  using Render = std::function<void(QPainter&, QPointF pan, const QRectF& screen)>;

  // Draws the layer for the view at pan into target, first bringing it up to date. key is any
  // value that equals the previous one exactly when the layer's content would be the same at
  // the same pan.
  void draw(QPainter& target, QSizeF viewport, qreal dpr, QPointF pan, std::size_t key, const Render& render);
  void invalidate() { valid_ = false; }

  // What the last draw did (for tests and benchmarks).
  enum class Update { none, scrolled, full };
  Update lastUpdate() const { return lastUpdate_; }

 private:
  void renderRegion(QImage& image, const QRectF& layerRect, const Render& render) const;

  QImage image_;
  QImage spare_;
  QPointF layerPan_;
  QSizeF viewport_;
  qreal dpr_ = 1;
  std::size_t key_ = 0;
  bool valid_ = false;
  Update lastUpdate_ = Update::none;
};

}  // namespace orbel
