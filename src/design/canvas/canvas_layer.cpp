/*
 * Keeps an off-screen picture of the view, enlarged by kMargin logical pixels on every side, and
 * on each draw decides whether to reuse it, scroll it or redraw it whole. layerPan_ is the pan the
 * picture was drawn at. The gap between that and the current pan becomes the offset at which the
 * picture is drawn into the target. A different key, viewport, pixel ratio or pixel size, or a
 * call to invalidate, forces a full redraw. A pan beyond the margin copies the picture shifted
 * into spare_, swaps the two, and renders only the uncovered strips through renderRegion.
 */
#include "design/canvas/canvas_layer.h"

#include <cmath>

namespace orbel {

// layerRect is in layer coordinates, which run from 0 to the viewport size plus 2·kMargin.
// Translating by kMargin and shifting the rectangle back gives render plain screen coordinates:
// layer point (128, 128) is screen (0, 0). The clip keeps render from touching the pixels that are
// kept.
void CanvasLayer::renderRegion(QImage& image, const QRectF& layerRect, const Render& render) const {
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipRect(layerRect);
  p.translate(kMargin, kMargin);
  render(p, layerPan_, layerRect.translated(-kMargin, -kMargin));
}

void CanvasLayer::draw(QPainter& target, QSizeF viewport, qreal dpr, QPointF pan, std::size_t key,
                       const Render& render) {
  const QSizeF logical(viewport.width() + 2 * kMargin, viewport.height() + 2 * kMargin);
  // Rounded up so a fractional ratio still covers the whole logical size: a 1000-wide viewport
  // gives 1256 logical, and at dpr 1.5 that is 1884 pixels.
  const QSize pixels(static_cast<int>(std::ceil(logical.width() * dpr)),
                     static_cast<int>(std::ceil(logical.height() * dpr)));
  const bool sameFrame =
      valid_ && key == key_ && viewport == viewport_ && dpr == dpr_ && image_.size() == pixels;
  // How far the view has panned since the picture was drawn. While both axes stay within ±kMargin,
  // the margin already holds the newly exposed pixels, so nothing is rendered.
  QPointF d = pan - layerPan_;
  lastUpdate_ = Update::none;
  if (!sameFrame) {
    if (image_.size() != pixels) image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(dpr);
    layerPan_ = pan;
    viewport_ = viewport;
    dpr_ = dpr;
    key_ = key;
    valid_ = true;
    renderRegion(image_, QRectF(QPointF(0, 0), logical), render);
    lastUpdate_ = Update::full;
    // The picture now matches this pan exactly, so it is drawn with no offset.
    d = {};
  } else if (std::abs(d.x()) > kMargin || std::abs(d.y()) > kMargin) {
    // Scroll by whole device pixels so the kept strokes stay where they were drawn.
    const QPointF s(std::round(d.x() * dpr) / dpr, std::round(d.y() * dpr) / dpr);
    if (spare_.size() != pixels) spare_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    spare_.setDevicePixelRatio(dpr);
    {
      QPainter p(&spare_);
      // Source replaces the spare's old pixels instead of blending over them. Any area the shifted
      // copy leaves uncovered is redrawn below as strips.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(s, image_);
    }
    std::swap(image_, spare_);
    // s is d rounded to device pixels, so the remaining offset d − s is at most half a device
    // pixel per axis.
    layerPan_ += s;
    const QRectF all(QPointF(0, 0), logical);
    // The part of the picture still valid after the shift. With 1256×856 logical and s = (200, 0),
    // kept is x 200..1256, and only the 0..200 column is rendered. It is empty once the shift
    // reaches the full size.
    const QRectF kept = all.translated(s).intersected(all);
    // The uncovered strips: the columns beside the kept part, then the rows above/below it.
    if (kept.isEmpty()) {
      renderRegion(image_, all, render);
    } else {
      // The columns take the full height and the rows only the kept width, so no corner is
      // rendered twice.
      if (kept.left() > 0) renderRegion(image_, QRectF(0, 0, kept.left(), logical.height()), render);
      if (kept.right() < logical.width())
        renderRegion(image_, QRectF(kept.right(), 0, logical.width() - kept.right(), logical.height()),
                     render);
      if (kept.top() > 0) renderRegion(image_, QRectF(kept.left(), 0, kept.width(), kept.top()), render);
      if (kept.bottom() < logical.height())
        renderRegion(image_,
                     QRectF(kept.left(), kept.bottom(), kept.width(), logical.height() - kept.bottom()),
                     render);
    }
    lastUpdate_ = Update::scrolled;
    d = pan - layerPan_;
  }
  // Puts the layer's (kMargin, kMargin) at screen point d, hiding the margin outside the viewport.
  target.drawImage(QPointF(d.x() - kMargin, d.y() - kMargin), image_);
}

}  // namespace orbel
