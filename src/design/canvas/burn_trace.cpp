#include "design/canvas/burn_trace.h"

#include <QLineF>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace orbel {

void BurnTrace::update(std::size_t keep, std::vector<BurnMark> more) {
  keep = std::min(keep, marks_.size());
  // The feed re-sends its newest mark on every tick; only a real change repaints.
  if (marks_.size() - keep == more.size() && std::equal(more.begin(), more.end(), marks_.begin() + keep))
    return;
  marks_.resize(keep);
  marks_.insert(marks_.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  Q_EMIT changed();
}

void BurnTrace::clear() {
  if (marks_.empty()) return;
  marks_.clear();
  Q_EMIT changed();
}

void BurnTrace::paint(QPainter& p, const CanvasView& view, const std::vector<BurnMark>& marks, bool dark) {
  if (marks.empty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // A laser line is about a tenth of a millimetre wide; never thinner than a pixel on screen.
  const double width = std::clamp(0.1 * view.scale, 1.0, 4.0);
  // Marks come in long runs of one power (a raster row, an outline), so the pen changes rarely.
  constexpr int kShades = 8;
  std::vector<QLineF> lines;
  auto shadeOf = [](double strength) {
    return std::clamp(static_cast<int>(std::lround(std::clamp(strength, 0.0, 1.0) * (kShades - 1))), 0,
                      kShades - 1);
  };
  auto flush = [&](int shade) {
    if (lines.empty()) return;
    const int alpha = 70 + shade * (185 / (kShades - 1));
    const QColor ink = dark ? QColor(255, 170, 90, alpha) : QColor(70, 35, 10, alpha);
    QPen pen(ink, width, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
    lines.clear();
  };
  int current = shadeOf(marks.front().strength);
  for (const BurnMark& m : marks) {
    const int shade = shadeOf(m.strength);
    if (shade != current) {
      flush(current);
      current = shade;
    }
    // A spot still needs a visible dot: a round cap on a zero-length line gives one.
    lines.emplace_back(view.screenFromWorld(m.from), view.screenFromWorld(m.to));
  }
  flush(current);
  p.restore();
}

}  // namespace orbel
