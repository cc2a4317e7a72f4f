#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <cstddef>
#include <optional>

#include "design/motion/job_timeline.h"

class QPainter;

namespace orbel {

// Paints a job's timeline: travel as thin dashed lines, burns as solid lines shaded by their power
// (light for weak, dark for strong), and the head. Machine coordinates, y upward.
class JobPreviewPainter {
 public:
  struct Colors {
    QColor background;
    QColor workArea;
    QColor border;
    QColor travel;
    QColor burnWeak;
    QColor burnStrong;
    QColor head;

    static Colors of(bool dark);
  };

  // Power shades: burns are drawn in this many batches, one per shade.
  static constexpr int kShades = 16;

  // Maps the rectangle `scene` (mm) into `target` (pixels), centred, aspect kept, y flipped.
  static QTransform mapping(const QRectF& scene, const QRectF& target);
  // What the preview shows: the work area and everything the job covers, with a small margin.
  static QRectF sceneOf(const QSizeF& workArea, const JobTimeline& timeline);

  static void paintWorkArea(QPainter& p, const QSizeF& workArea, const QTransform& map, const Colors& colors);
  // Segments [from, to) whole.
  static void paintSegments(QPainter& p, const JobTimeline& timeline, std::size_t from, std::size_t to,
                            const QTransform& map, const Colors& colors);
  // The part of segment `index` done by `seconds`, and the head there.
  static void paintHead(QPainter& p, const JobTimeline& timeline, double seconds, const QTransform& map,
                        const Colors& colors);
  // Where the head is at `seconds`; none before the first move.
  static std::optional<QPointF> headAt(const JobTimeline& timeline, double seconds);
  static QColor shade(const Colors& colors, float power);
};

}  // namespace orbel
