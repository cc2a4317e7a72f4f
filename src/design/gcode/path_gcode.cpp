/*
 * Turns vector paths into G-code lines. Each path with segments gets a comment header, "M5", a
 * rapid to its placed start, the laser on at s and the feed, then its segments, and a closing
 * "M5". PathWriter holds the placement (scale, then origin) and the last written point. Every move
 * is measured against that point, and arc centre offsets are taken from it. Circular arcs are
 * written as G2/G3 only under a uniform nonzero scale; every other segment is flattened and
 * written as straight moves.
 */
#include "design/gcode/path_gcode.h"

#include <cmath>

#include "design/gcode/gnum.h"

namespace orbel {

namespace {

constexpr double kEqualEps = 1e-12;

std::string moveTo(const char* word, Point p) {
  std::string line = word;
  line += " X";
  appendGnum(line, p.x);
  line += " Y";
  appendGnum(line, p.y);
  return line;
}

class PathWriter {
 public:
  PathWriter(GcodeLines& lines, Point origin, double scaleX, double scaleY)
      : lines_(lines), origin_(origin), scaleX_(scaleX), scaleY_(scaleY) {}

  Point place(Point p) const { return {p.x * scaleX_ + origin_.x, p.y * scaleY_ + origin_.y}; }

  void begin(Point s) { current_ = s; }
  Point current() const { return current_; }

  // A straight cutting move unless the point is no move away.
  void lineTo(Point q) {
    // A dropped move leaves current_ unchanged. The next move is then measured from the last
    // written point, so a run of tiny steps is still written once it adds up past the threshold.
    if (distance(q, current_) <= kGcodeMoveThresholdMm) return;
    lines_.push_back(moveTo("G1", q));
    current_ = q;
  }

  // One arc piece to `end` around `center`, both already placed.
  void arcTo(const char* word, Point end, Point center) {
    if (distance(end, current_) <= kGcodeMoveThresholdMm) return;
    std::string line = moveTo(word, end);
    line += " I";
    appendGnum(line, center.x - current_.x, 4);
    line += " J";
    appendGnum(line, center.y - current_.y, 4);
    lines_.push_back(std::move(line));
    current_ = end;
  }

  void arc(const EllipticArcSeg& seg) {
    // The straight move to the arc's placed start bridges any gap from where the previous piece
    // ended; it writes nothing when the two points coincide.
    lineTo(place(seg.start()));
    const char* word = seg.sweep > 0 ? "G3" : "G2";
    const Point center = place(seg.center);
    if (std::abs(seg.sweep) >= EllipticArcSeg::kFullTurn) {
      // One full circle as two halves (an endpoint equal to the start point would be ambiguous
      // to the controller); a sweep beyond a full turn burns the same circle.
      const double half = std::copysign(EllipticArcSeg::kFullTurn / 2, seg.sweep);
      arcTo(word, place(seg.pointAt(seg.startAngle + half)), center);
      arcTo(word, place(seg.pointAt(seg.startAngle + 2 * half)), center);
    } else {
      arcTo(word, place(seg.end()), center);
    }
  }

 private:
  GcodeLines& lines_;
  Point origin_;
  double scaleX_;
  double scaleY_;
  Point current_;
};

}  // namespace

GcodeLines PathGcode::generate(std::span<const VectorPath> paths, bool constantPower, Point origin, int s,
                               double feed, double scaleX, double scaleY, double tolerance) {
  GcodeLines lines;
  // Arcs stay arcs only when the x and y scales agree within 1e-12 and are nonzero. A non-uniform
  // scale makes a circle an ellipse, which G2/G3 cannot express: scale (2, 2) turns a radius-5 arc
  // into a radius-10 arc, while (2, 1) sends it to flattening.
  const bool uniform = std::abs(scaleX - scaleY) < kEqualEps && scaleX != 0;
  // Flattening works in local units, so the tolerance is applied at the larger absolute scale to
  // bound the deviation after placement.
  const double flattenScale = std::max(std::abs(scaleX), std::abs(scaleY));
  const std::string n = std::to_string(paths.size());
  const std::string laserOn = std::string(laserWord(constantPower)) + " S" + std::to_string(s);
  const std::string feedLine = "G1 F" + gcodeWhole(feed);
  PathWriter writer(lines, origin, scaleX, scaleY);
  std::vector<Point> flat;

  for (std::size_t i = 0; i < paths.size(); ++i) {
    const VectorPath& path = paths[i];
    const auto segs = path.segs();
    if (segs.empty()) continue;
    const Point start = writer.place(path.start());
    writer.begin(start);
    lines.push_back("; --- 路径 " + std::to_string(i + 1) + "/" + n + " (" + std::to_string(segs.size()) +
                    " 段" + (path.closed() ? ", 闭合" : "") + ") ---");
    lines.emplace_back("M5");
    lines.push_back(moveTo("G0", start));
    lines.push_back(laserOn);
    lines.push_back(feedLine);

    // Segments store only their end points, so local carries each segment's unplaced start point
    // for flattening.
    Point local = path.start();
    for (const PathSeg& seg : segs) {
      const auto* arc = std::get_if<EllipticArcSeg>(&seg);
      if (uniform && arc && std::abs(std::abs(arc->radiusX) - std::abs(arc->radiusY)) < kEqualEps &&
          std::abs(arc->radiusX) > 0) {
        writer.arc(*arc);
      } else {
        flat.clear();
        segFlattenInto(seg, flat, local, tolerance, flattenScale);
        for (const Point& q : flat) writer.lineTo(writer.place(q));
      }
      local = segEnd(seg);
    }
    // A closed path gets a move back to its placed start, which lineTo skips when the last point
    // already lies within the threshold of it.
    if (path.closed()) writer.lineTo(start);
    lines.emplace_back("M5");
  }
  return lines;
}

}  // namespace orbel
