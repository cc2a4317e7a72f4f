/*
 * Works out the crop frame's geometry. The constructor sets up a CropSpace from the element's
 * source size, quarter turns and mirroring, and starts the selection at the existing crop in
 * display pixels or the whole picture. place maps display pixels to a screen rectangle with
 * separate x and y scales; selectionOnScreen and handleOnScreen convert with them, and gripAt and
 * drag turn pointer positions back. Until place runs, the scales are 1 and the screen rectangle is
 * empty. A drag starts again each time from the selection and point saved at press, not from the
 * last move.
 */
#include "features/image/crop_frame.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "design/image/image_processor.h"

namespace orbel {

namespace {

// Only the eight handles; Grip::move is decided separately in gripAt.
constexpr std::array<CropFrame::Grip, 8> kHandles{CropFrame::Grip::topLeft,     CropFrame::Grip::top,
                                                  CropFrame::Grip::topRight,    CropFrame::Grip::right,
                                                  CropFrame::Grip::bottomRight, CropFrame::Grip::bottom,
                                                  CropFrame::Grip::bottomLeft,  CropFrame::Grip::left};

// These four say which sides of the selection a grip moves; each corner appears in two of them.
bool movesLeft(CropFrame::Grip g) {
  return g == CropFrame::Grip::topLeft || g == CropFrame::Grip::left || g == CropFrame::Grip::bottomLeft;
}
bool movesRight(CropFrame::Grip g) {
  return g == CropFrame::Grip::topRight || g == CropFrame::Grip::right || g == CropFrame::Grip::bottomRight;
}
bool movesTop(CropFrame::Grip g) {
  return g == CropFrame::Grip::topLeft || g == CropFrame::Grip::top || g == CropFrame::Grip::topRight;
}
bool movesBottom(CropFrame::Grip g) {
  return g == CropFrame::Grip::bottomLeft || g == CropFrame::Grip::bottom ||
         g == CropFrame::Grip::bottomRight;
}

}  // namespace

CropFrame::CropFrame(const ImageElement& element)
    : space_(element.srcW(), element.srcH(), element.rotate90(), element.mirrorH()),
      mmPerPixel_(element.mmPerPixel()) {
  selection_ =
      space_.clampToDisplay(element.crop() ? space_.toDisplay(*element.crop()) : space_.fullDisplay());
}

QImage CropFrame::shownPicture(const ImageElement& element) {
  const QImage& source = element.image();
  if (source.isNull()) return {};
  QImage reduced = source;
  const int longSide = std::max(source.width(), source.height());
  // e.g. a 4000 by 3000 source gives k = 0.3 and a 1200 by 900 picture; smaller sources stay as
  // they are.
  if (longSide > kMaxShownSide) {
    const double k = double(kMaxShownSide) / longSide;
    // The max with 1 keeps a very thin picture at least one pixel wide and high.
    reduced = ImageProcessor::resized(source, std::max(1, int(std::lround(source.width() * k))),
                                      std::max(1, int(std::lround(source.height() * k))));
  }
  const QImage turned = ImageProcessor::applyTransforms(reduced, element.mirrorH(), element.rotate90());
  // Drawn over white in an opaque format so transparent pixels show white.
  QImage out(turned.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, turned);
  return out;
}

void CropFrame::place(const QRectF& area) {
  // 10 units off each side, 20 in all.
  const QRectF inner =
      area.adjusted(kPlacementMargin / 2, kPlacementMargin / 2, -kPlacementMargin / 2, -kPlacementMargin / 2);
  const double dw = std::max(space_.displayW(), 1);
  const double dh = std::max(space_.displayH(), 1);
  // Physical aspect, e.g. 400 by 200 pixels at 0.1 by 0.2 mm each gives 40 / 40 = 1, drawn square
  // although the pixels are 2 to 1.
  double aspect = dw * mmPerPixel_.x / (dh * mmPerPixel_.y);
  if (!std::isfinite(aspect) || aspect <= 0) aspect = dw / dh;
  // Width first; if that makes it too tall, fit the height. e.g. inner 500 by 300 at aspect 2
  // gives 500 by 250.
  double w = inner.width();
  double h = w / aspect;
  if (h > inner.height()) {
    h = inner.height();
    w = h * aspect;
  }
  w = std::max(w, 1.0);
  h = std::max(h, 1.0);
  screen_ = QRectF(inner.center().x() - w / 2, inner.center().y() - h / 2, w, h);
  // Separate scales, since the physical aspect can differ from the pixel aspect.
  scaleX_ = w / dw;
  scaleY_ = h / dh;
}

QRectF CropFrame::selectionOnScreen() const {
  return QRectF(screen_.left() + selection_.left * scaleX_, screen_.top() + selection_.top * scaleY_,
                selection_.width() * scaleX_, selection_.height() * scaleY_);
}

QPointF CropFrame::handleOnScreen(Grip grip) const {
  const QRectF s = selectionOnScreen();
  const double cx = s.center().x();
  const double cy = s.center().y();
  switch (grip) {
    case Grip::topLeft:
      return s.topLeft();
    case Grip::top:
      return {cx, s.top()};
    case Grip::topRight:
      return s.topRight();
    case Grip::right:
      return {s.right(), cy};
    case Grip::bottomRight:
      return s.bottomRight();
    case Grip::bottom:
      return {cx, s.bottom()};
    case Grip::bottomLeft:
      return s.bottomLeft();
    case Grip::left:
      return {s.left(), cy};
    case Grip::move:
      return s.center();
  }
  // Reached only for a value outside the listed cases.
  return s.center();
}

std::optional<CropFrame::Grip> CropFrame::gripAt(QPointF point) const {
  std::optional<Grip> best;
  // Starting at the reach means only handles within 28 units count; with <= a later handle in
  // kHandles wins a tie, as when a tiny selection stacks handles.
  double bestDistance = kHandleReach;
  for (Grip g : kHandles) {
    const QPointF d = handleOnScreen(g) - point;
    const double distance = std::hypot(d.x(), d.y());
    if (distance <= bestDistance) {
      bestDistance = distance;
      best = g;
    }
  }
  // Handles win over the frame's inside.
  if (best) return best;
  if (selectionOnScreen().contains(point)) return Grip::move;
  return std::nullopt;
}

bool CropFrame::press(QPointF point) {
  grip_ = gripAt(point);
  // Saved on every press, even one that hits nothing.
  startSelection_ = selection_;
  startPoint_ = point;
  return grip_.has_value();
}

void CropFrame::drag(QPointF point) {
  if (!grip_) return;
  // Pointer travel turned into display pixels, e.g. 10 screen units at scaleX 0.5 is 20 pixels.
  const double dx = (point.x() - startPoint_.x()) / scaleX_;
  const double dy = (point.y() - startPoint_.y()) / scaleY_;
  const Rect s = startSelection_;
  if (*grip_ == Grip::move) {
    selection_ = space_.clampToDisplay({s.left + dx, s.top + dy, s.right + dx, s.bottom + dy});
    return;
  }
  const double dw = space_.displayW();
  const double dh = space_.displayH();
  // At least kMinSide across, but never more than the picture itself.
  const double minW = std::min(CropSpace::kMinSide, dw);
  const double minH = std::min(CropSpace::kMinSide, dh);
  Rect r = s;
  // Each moved edge stays between the picture's border and the opposite edge less the minimum; a
  // corner moves two edges.
  if (movesLeft(*grip_)) r.left = std::clamp(s.left + dx, 0.0, s.right - minW);
  if (movesRight(*grip_)) r.right = std::clamp(s.right + dx, s.left + minW, dw);
  if (movesTop(*grip_)) r.top = std::clamp(s.top + dy, 0.0, s.bottom - minH);
  if (movesBottom(*grip_)) r.bottom = std::clamp(s.bottom + dy, s.top + minH, dh);
  selection_ = r;
}

}  // namespace orbel
