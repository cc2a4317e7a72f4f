#include "design/gcode/text_fill_gcode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "design/gcode/hatch_edge_table.h"
#include "design/gcode/image_line_sink.h"
#include "design/gcode/image_number_writer.h"

namespace orbel {

namespace {

bool finite(Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// Writes the moves of one scan line at a time, each line assembled in place and appended once.
class Sweep {
 public:
  Sweep(ImageLineSink& out, bool horizontal, bool constantSpeed, int s)
      : out_(out),
        horizontal_(horizontal),
        constantSpeed_(constantSpeed),
        burnTail_(" S" + std::to_string(s)) {}

  // The line position, formatted once for all the moves on it.
  void startLine(double u) {
    char* end = ImageNumberWriter::put(position_, u);
    positionLength_ = static_cast<std::size_t>(end - position_);
  }

  void travel(double along) { move(constantSpeed_ ? "G1 X" : "G0 X", along, constantSpeed_ ? " S0" : ""); }
  void burn(double along) { move("G1 X", along, burnTail_); }
  void runOn(double along) { move("G1 X", along, " S0"); }

 private:
  // head, then "<v> Y<u>" for a horizontal line at u or "<u> Y<v>" for a vertical one, then tail.
  void move(std::string_view head, double along, std::string_view tail) {
    char* p = out_.beginLine(kMaxLine);
    p = std::copy(head.begin(), head.end(), p);
    if (horizontal_) {
      p = ImageNumberWriter::put(p, along);
      p = std::copy_n(" Y", 2, p);
      p = std::copy_n(position_, positionLength_, p);
    } else {
      p = std::copy_n(position_, positionLength_, p);
      p = std::copy_n(" Y", 2, p);
      p = ImageNumberWriter::put(p, along);
    }
    p = std::copy(tail.begin(), tail.end(), p);
    *p++ = '\n';
    out_.finishLine(p);
  }

  ImageLineSink& out_;
  const bool horizontal_;
  const bool constantSpeed_;
  const std::string burnTail_;  // " S" + S
  char position_[ImageNumberWriter::kMaxChars];
  std::size_t positionLength_ = 0;
  static constexpr std::size_t kMaxLine = 2 * ImageNumberWriter::kMaxChars + 64;
};

void fill(ImageLineSink& out, bool constantPower, bool constantSpeed, std::span<const Polyline> contours,
          int s, ScanDirection scanDir, double feed, double overscan, double interval) {
  const bool horizontal = scanDir == ScanDirection::topDown || scanDir == ScanDirection::bottomUp;
  const bool descending = scanDir == ScanDirection::topDown || scanDir == ScanDirection::rightLeft;

  constexpr double kInf = std::numeric_limits<double>::infinity();
  double minX = kInf, maxX = -kInf, minY = kInf, maxY = -kInf;
  std::vector<HatchEdgeTable::Edge> edges;
  for (const Polyline& contour : contours) {
    const std::vector<Point>& p = contour.points;
    if (p.size() < 2) continue;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const Point a = p[i];
      const Point b = p[(i + 1) % p.size()];
      if (finite(a)) {
        minX = std::min(minX, a.x);
        maxX = std::max(maxX, a.x);
        minY = std::min(minY, a.y);
        maxY = std::max(maxY, a.y);
      }
      if (!finite(a) || !finite(b)) continue;
      edges.push_back(horizontal ? HatchEdgeTable::Edge{a.y, a.x, b.y, b.x}
                                 : HatchEdgeTable::Edge{a.x, a.y, b.x, b.y});
    }
  }
  // A non-positive interval would never end the sweep.
  if (edges.empty() || !(interval > 0) || !std::isfinite(interval)) return;

  out.line(constantPower ? "M3" : "M4");
  out.text() += "G1 F";
  ImageNumberWriter::appendWhole(out.text(), feed);
  out.endLine();

  const double first = horizontal ? (descending ? maxY : minY) : (descending ? maxX : minX);
  const double last = horizontal ? (descending ? minY : maxY) : (descending ? minX : maxX);
  const double step = descending ? -interval : interval;

  // Scan positions by repeated addition; the sweep ends early if the interval no longer moves
  // the position (it would never end).
  const auto forEachLine = [&](const auto& visit) {
    long long k = 0;
    for (double u = first; descending ? u >= last : u <= last; ++k) {
      visit(u, k);
      const double next = u + step;
      if (next == u) break;
      u = next;
    }
  };

  // A first pass counts the spans, so the text can be given its size once: a hatch of small
  // text runs to megabytes, and growing it step by step copies it over and over.
  HatchEdgeTable table(std::move(edges), descending);
  {
    std::size_t spans = 0;
    // Counting only: no crossing is worked out or sorted.
    forEachLine([&](double u, long long) { spans += table.countAt(u) / 2 + 1; });
    const double far = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY)}) +
                       std::max(0.0, overscan);
    std::string widest;
    ImageNumberWriter::appendGnum(widest, std::floor(far));
    const std::size_t number = widest.size() + 5;  // sign, point and three decimals
    out.reserve(spans * 2, spans * 2 * (4 + 2 * number + 2 + 14 + 1));
  }
  table.restart();

  Sweep sweep(out, horizontal, constantSpeed, s);
  std::vector<double> crossings;
  forEachLine([&](double u, long long k) {
    table.crossingsAt(u, crossings);
    const std::size_t m = crossings.size();
    if (m < 2) return;
    sweep.startLine(u);
    double end = 0;
    if (k % 2 == 0) {
      for (std::size_t j = 0; j + 1 < m; j += 2) {
        sweep.travel(crossings[j]);
        sweep.burn(crossings[j + 1]);
        end = crossings[j + 1];
      }
      if (overscan > 0) sweep.runOn(end + overscan);
    } else {
      for (std::size_t j = m; j >= 2; j -= 2) {
        sweep.travel(crossings[j - 1]);
        sweep.burn(crossings[j - 2]);
        end = crossings[j - 2];
      }
      if (overscan > 0) sweep.runOn(end - overscan);
    }
  });
  out.line("M5");
}

}  // namespace

GcodeLines TextFillGcode::generate(bool constantPower, bool constantSpeed, std::span<const Polyline> contours,
                                   int s, ScanDirection scanDir, double feed, double overscan,
                                   double interval) {
  GcodeLines lines;
  ImageLineSink sink(lines);
  fill(sink, constantPower, constantSpeed, contours, s, scanDir, feed, overscan, interval);
  return lines;
}

void TextFillGcode::write(std::string& program, bool constantPower, bool constantSpeed,
                          std::span<const Polyline> contours, int s, ScanDirection scanDir, double feed,
                          double overscan, double interval, std::size_t maxChars) {
  ImageLineSink sink(program, maxChars);
  fill(sink, constantPower, constantSpeed, contours, s, scanDir, feed, overscan, interval);
}

}  // namespace orbel
