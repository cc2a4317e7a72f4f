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

struct Sweep {
  ImageLineSink& out;
  bool horizontal;
  bool constantSpeed;
  std::string burnTail;  // " S" + S
  std::string position;  // the current line's position, formatted once per line

  // "X<v> Y<u>" for a horizontal line at u, "X<u> Y<v>" for a vertical one.
  void point(std::string& text, double along) const {
    text += 'X';
    if (horizontal) {
      ImageNumberWriter::appendGnum(text, along);
      text += " Y";
      text += position;
    } else {
      text += position;
      text += " Y";
      ImageNumberWriter::appendGnum(text, along);
    }
  }

  void travel(double along) {
    std::string& text = out.text();
    text += constantSpeed ? "G1 " : "G0 ";
    point(text, along);
    if (constantSpeed) text += " S0";
    out.endLine();
  }

  void burn(double along) {
    std::string& text = out.text();
    text += "G1 ";
    point(text, along);
    text += burnTail;
    out.endLine();
  }

  void runOn(double along) {
    std::string& text = out.text();
    text += "G1 ";
    point(text, along);
    text += " S0";
    out.endLine();
  }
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

  HatchEdgeTable table(std::move(edges), descending);
  Sweep sweep{out, horizontal, constantSpeed, " S" + std::to_string(s), {}};
  std::vector<double> crossings;
  long long k = 0;
  for (double u = first; descending ? u >= last : u <= last; ++k) {
    table.crossingsAt(u, crossings);
    const std::size_t m = crossings.size();
    if (m >= 2) {
      sweep.position.clear();
      ImageNumberWriter::appendGnum(sweep.position, u);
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
    }
    const double next = u + step;
    if (next == u) break;  // the interval is lost against the position's magnitude
    u = next;
  }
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
                          double overscan, double interval) {
  ImageLineSink sink(program);
  fill(sink, constantPower, constantSpeed, contours, s, scanDir, feed, overscan, interval);
}

}  // namespace orbel
