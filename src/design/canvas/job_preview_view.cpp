/*
 * Draws a job's timeline in a widget at one moment. Finished segments are kept in an offscreen
 * image, so moving forward paints only the newly finished ones. setTimeline, setDark and resizes
 * drop the image, while setTime drops it only when time goes back. paintEvent rebuilds the image
 * with the work area when it is null, appends segments [cached_, segmentsDone()), then draws the
 * running segment and the head straight onto the widget on every paint.
 */
#include "design/canvas/job_preview_view.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace orbel {

JobPreviewView::JobPreviewView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("jobPreviewView"));
  setMinimumSize(240, 180);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A window colour with lightness below 128 (of 0..255) counts as dark; changeEvent repeats the
  // same test whenever the palette changes.
  setDark(palette().color(QPalette::Window).lightness() < 128);
}

void JobPreviewView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) setDark(palette().color(QPalette::Window).lightness() < 128);
  QWidget::changeEvent(event);
}

void JobPreviewView::setTimeline(std::shared_ptr<const JobTimeline> timeline, QSizeF workArea) {
  timeline_ = std::move(timeline);
  workArea_ = workArea;
  resetCache();
  update();
}

void JobPreviewView::setTime(double seconds) {
  if (seconds == seconds_) return;
  // Going back means the cached image already shows segments that are not done at the new time, so
  // it has to be rebuilt from the work area.
  if (seconds < seconds_) resetCache();
  seconds_ = seconds;
  update();
}

void JobPreviewView::setDark(bool dark) {
  colors_ = JobPreviewPainter::Colors::of(dark);
  resetCache();
  update();
}

std::size_t JobPreviewView::segmentsDone() const {
  if (!timeline_) return 0;
  const std::size_t started = timeline_->segmentsStartedBy(seconds_);
  if (started == 0) return 0;
  // segmentsStartedBy counts the segments that have begun, and the last of them counts as done
  // only once seconds_ reaches its end. Example: 3 started and the third ends at 12 s; at 12 s the
  // result is 3, at 11.5 s it is 2.
  return seconds_ >= timeline_->segments[started - 1].end ? started : started - 1;
}

void JobPreviewView::resetCache() {
  cache_ = QImage();
  cached_ = 0;
}

void JobPreviewView::resizeEvent(QResizeEvent* event) {
  resetCache();
  QWidget::resizeEvent(event);
}

void JobPreviewView::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  const QRectF target = QRectF(rect()).adjusted(8, 8, -8, -8);
  const JobTimeline empty;
  // Without a timeline an empty one stands in, so the scene, the mapping and the work area are
  // still drawn.
  const JobTimeline& timeline = timeline_ ? *timeline_ : empty;
  const QTransform map = JobPreviewPainter::mapping(JobPreviewPainter::sceneOf(workArea_, timeline), target);
  if (cache_.isNull()) {
    cache_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    cache_.setDevicePixelRatio(ratio);
    cache_.fill(colors_.background);
    QPainter p(&cache_);
    JobPreviewPainter::paintWorkArea(p, workArea_, map, colors_);
    cached_ = 0;
  }
  const std::size_t done = segmentsDone();
  if (done > cached_) {
    QPainter p(&cache_);
    JobPreviewPainter::paintSegments(p, timeline, cached_, done, map, colors_);
    cached_ = done;
  }
  QPainter p(this);
  p.drawImage(QPointF(0, 0), cache_);
  // The head and the partly done segment change with every time, so they are painted over the
  // cached image and never stored in it.
  JobPreviewPainter::paintHead(p, timeline, seconds_, map, colors_);
}

}  // namespace orbel
