/*
 * Draws a job-timeline preview. sceneOf picks the world rectangle: the work area united with the
 * motion bounds, plus a 2 % margin. mapping fits that rectangle into the target, centred, with
 * aspect kept and y flipped, and paintWorkArea, paintSegments and paintHead all draw through it.
 * Segments are batched into dashed travel lines and kShades burn batches by power. paintHead draws
 * the running segment only as far as the head has reached, then a crosshair at the head.
 */
#include "design/canvas/job_preview_painter.h"

#include <QLineF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <array>
#include <vector>

namespace orbel {

JobPreviewPainter::Colors JobPreviewPainter::Colors::of(bool dark) {
  if (dark) {
    return {QColor(0x1b, 0x1c, 0x1f), QColor(0x26, 0x28, 0x2c), QColor(0x5a, 0x5e, 0x66),
            QColor(0x6f, 0x9c, 0xd8), QColor(0x6b, 0x4a, 0x2a), QColor(0xff, 0xb0, 0x5a),
            QColor(0xff, 0x55, 0x40)};
  }
  return {QColor(0xf2, 0xf3, 0xf5), QColor(0xff, 0xff, 0xff), QColor(0xb8, 0xbc, 0xc4),
          QColor(0x3d, 0x7b, 0xd9), QColor(0xf3, 0xc9, 0x9c), QColor(0x5a, 0x22, 0x00),
          QColor(0xd9, 0x2d, 0x20)};
}

QTransform JobPreviewPainter::mapping(const QRectF& scene, const QRectF& target) {
  // An empty or degenerate rectangle gives the identity transform.
  if (scene.width() <= 0 || scene.height() <= 0 || target.isEmpty()) return {};
  // Example: scene 100×50 into target 400×400 gives scale 4. dx = target.left and dy = target.top
  // + 100, centring the 200 px tall result.
  const double scale = std::min(target.width() / scene.width(), target.height() / scene.height());
  const double dx = target.left() + (target.width() - scene.width() * scale) / 2;
  const double dy = target.top() + (target.height() - scene.height() * scale) / 2;
  // x' = dx + (x − left)·s, y' = dy + (bottom − y)·s
  return QTransform(scale, 0, 0, -scale, dx - scene.left() * scale, dy + scene.bottom() * scale);
}

QRectF JobPreviewPainter::sceneOf(const QSizeF& workArea, const JobTimeline& timeline) {
  // Each side is at least 1 mm, so mapping never sees a zero-size scene.
  QRectF scene(0, 0, std::max(1.0, workArea.width()), std::max(1.0, workArea.height()));
  if (const auto& b = timeline.estimate.motionBounds) {
    scene = scene.united(QRectF(QPointF(b->left, b->top), QPointF(b->right, b->bottom)).normalized());
  }
  // The margin is 2 % of the larger side, e.g. 3 mm for a 150 mm scene, added on all four sides.
  const double margin = std::max(scene.width(), scene.height()) * 0.02;
  return scene.adjusted(-margin, -margin, margin, margin);
}

QColor JobPreviewPainter::shade(const Colors& colors, float power) {
  const float t = std::clamp(power, 0.f, 1.f);
  // Linear blend from weak to strong burn colour, rounded to the nearest integer, with power
  // clamped to 0..1.
  const auto mix = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5f); };
  return QColor(mix(colors.burnWeak.red(), colors.burnStrong.red()),
                mix(colors.burnWeak.green(), colors.burnStrong.green()),
                mix(colors.burnWeak.blue(), colors.burnStrong.blue()));
}

void JobPreviewPainter::paintWorkArea(QPainter& p, const QSizeF& workArea, const QTransform& map,
                                      const Colors& colors) {
  const QRectF area = map.mapRect(QRectF(0, 0, workArea.width(), workArea.height()));
  p.save();
  // A width-0 pen is a one-pixel hairline at any zoom.
  p.setPen(QPen(colors.border, 0));
  p.setBrush(colors.workArea);
  p.drawRect(area);
  p.restore();
}

void JobPreviewPainter::paintSegments(QPainter& p, const JobTimeline& timeline, std::size_t from,
                                      std::size_t to, const QTransform& map, const Colors& colors) {
  // to is clamped to the segment count; an empty or reversed range draws nothing.
  to = std::min(to, timeline.segments.size());
  if (from >= to) return;
  // One batch for travel and one per shade: a few calls for a whole raster.
  std::vector<QLineF> travel;
  std::array<std::vector<QLineF>, kShades> burns;
  for (std::size_t i = from; i < to; ++i) {
    const TimelineSegment& s = timeline.segments[i];
    const QLineF line = map.map(QLineF(s.x0, s.y0, s.x1, s.y1));
    if (s.burn) {
      // Power 0..1 picks a bucket; power 1 gives kShades and is clamped into the last bucket.
      const int shadeIndex = std::clamp(static_cast<int>(s.power * kShades), 0, kShades - 1);
      burns[static_cast<std::size_t>(shadeIndex)].push_back(line);
    } else {
      travel.push_back(line);
    }
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  if (!travel.empty()) {
    QPen pen(colors.travel, 1, Qt::DashLine);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawLines(travel.data(), static_cast<int>(travel.size()));
  }
  for (int k = 0; k < kShades; ++k) {
    const auto& lines = burns[static_cast<std::size_t>(k)];
    if (lines.empty()) continue;
    // Each batch is coloured at its bucket's middle, t = (k + 0.5) / kShades.
    QPen pen(shade(colors, (static_cast<float>(k) + 0.5f) / kShades), 1.6);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
  }
  p.restore();
}

std::optional<QPointF> JobPreviewPainter::headAt(const JobTimeline& timeline, double seconds) {
  // The last segment started by this time is the one the head is on; none started means no head.
  const std::size_t started = timeline.segmentsStartedBy(seconds);
  if (started == 0) return std::nullopt;
  const TimelineSegment& s = timeline.segments[started - 1];
  const double length = s.end - s.start;
  // Zero-length segments put the head at their end.
  const double f = length > 0 ? std::clamp((seconds - s.start) / length, 0.0, 1.0) : 1.0;
  return QPointF(s.x0 + (s.x1 - s.x0) * f, s.y0 + (s.y1 - s.y0) * f);
}

void JobPreviewPainter::paintHead(QPainter& p, const JobTimeline& timeline, double seconds,
                                  const QTransform& map, const Colors& colors) {
  const std::size_t started = timeline.segmentsStartedBy(seconds);
  if (started == 0) return;
  const TimelineSegment& s = timeline.segments[started - 1];
  const auto head = headAt(timeline, seconds);
  if (!head) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // The running segment, drawn as far as the head has come.
  TimelineSegment part = s;
  part.x1 = static_cast<float>(head->x());
  part.y1 = static_cast<float>(head->y());
  JobTimeline one;
  one.segments.push_back(part);
  paintSegments(p, one, 0, 1, map, colors);
  // The head marker is sized in screen pixels after mapping: a 5 px circle and 8 px crosshair arms
  // at any zoom.
  const QPointF at = map.map(*head);
  p.setPen(QPen(colors.head, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(at, 5, 5);
  p.drawLine(at - QPointF(8, 0), at + QPointF(8, 0));
  p.drawLine(at - QPointF(0, 8), at + QPointF(0, 8));
  p.restore();
}

}  // namespace orbel
