#pragma once

#include <QObject>
#include <QPainter>
#include <cstddef>
#include <vector>

#include "design/canvas/canvas_view.h"
#include "design/geometry/point.h"

namespace orbel {

// A stretch a simulated engraver burnt, in work-area millimetres; a spot when `from` equals `to`.
// `strength` is the output as a share of the machine's maximum power, 0..1.
struct BurnMark {
  Point from;
  Point to;
  double strength = 1;

  bool operator==(const BurnMark&) const = default;
};

// What the simulated engraver has burnt so far, for the canvas to draw over the design. Fed from
// the simulator as it runs; emptied when its link ends, so a real machine never shows it.
class BurnTrace : public QObject {
  Q_OBJECT

 public:
  const std::vector<BurnMark>& marks() const { return marks_; }
  bool empty() const { return marks_.empty(); }

  // Keeps the first `keep` marks and appends `more` after them: the newest mark of the previous
  // update may have grown since, so a feed re-sends from there.
  void update(std::size_t keep, std::vector<BurnMark> more);
  void clear();

  // Draws the marks through the view, darker where the beam was stronger.
  static void paint(QPainter& p, const CanvasView& view, const std::vector<BurnMark>& marks, bool dark);

 Q_SIGNALS:
  void changed();

 private:
  std::vector<BurnMark> marks_;
};

}  // namespace orbel
