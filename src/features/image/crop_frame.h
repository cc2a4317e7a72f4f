#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <optional>

#include "design/geometry/rect.h"
#include "design/image/crop_space.h"
#include "design/model/image_element.h"

namespace orbel {

// The crop dialog's geometry without a window: the picture it shows, where it is drawn, and how
// the eight handles and the frame follow the pointer. The selection is kept in displayed pixels
// (the turned and mirrored picture at full resolution).
class CropFrame {
 public:
  static constexpr int kMaxShownSide = 1200;
  static constexpr double kPlacementMargin = 20;
  static constexpr double kHandleReach = 28;

  // Corners and edge midpoints clockwise from top-left, then the whole selection.
  enum class Grip { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left, move };

  explicit CropFrame(const ImageElement& element);

  // The source reduced so its longer side is at most 1200 (nearest neighbour), turned and
  // mirrored like the element, transparent pixels over white.
  static QImage shownPicture(const ImageElement& element);

  const CropSpace& space() const { return space_; }
  const Rect& selection() const { return selection_; }
  void setSelection(const Rect& display) { selection_ = space_.clampToDisplay(display); }
  void selectAll() { selection_ = space_.fullDisplay(); }
  // The selection in source pixels.
  Rect sourceSelection() const { return space_.toSource(selection_); }

  // Fits the picture, centred, into the area less 20 units, keeping the aspect of its physical
  // size (the pixel aspect when that is unusable).
  void place(const QRectF& area);
  const QRectF& screenRect() const { return screen_; }
  QRectF selectionOnScreen() const;
  QPointF handleOnScreen(Grip grip) const;

  // The nearest handle within reach, else the frame when the point is inside it.
  std::optional<Grip> gripAt(QPointF point) const;
  bool press(QPointF point);
  void drag(QPointF point);
  void release() { grip_.reset(); }
  bool dragging() const { return grip_.has_value(); }

 private:
  CropSpace space_;
  Point mmPerPixel_;
  Rect selection_;
  QRectF screen_;
  double scaleX_ = 1;
  double scaleY_ = 1;
  std::optional<Grip> grip_;
  Rect startSelection_;
  QPointF startPoint_;
};

}  // namespace orbel
