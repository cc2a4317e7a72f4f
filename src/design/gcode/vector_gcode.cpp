/*
 * Writes each polyline, after PolylineClean::clean, as a commented block framed by "M5": a rapid
 * to its first point, the laser on at s with the feed, a G1 to each further point, and a closing
 * move for closed ones. A polyline left with no points is skipped, but each header still gives the
 * original index out of the full count.
 */
#include "design/gcode/vector_gcode.h"

#include "design/gcode/gnum.h"
#include "design/geometry/polyline_clean.h"

namespace orbel {

namespace {

std::string moveTo(const char* word, Point p) {
  std::string line = word;
  line += " X";
  appendGnum(line, p.x);
  line += " Y";
  appendGnum(line, p.y);
  return line;
}

}  // namespace

GcodeLines VectorGcode::generate(std::span<const Polyline> polylines, bool constantPower, int s,
                                 double feed) {
  GcodeLines lines;
  const std::string n = std::to_string(polylines.size());
  const std::string laserOn = std::string(laserWord(constantPower)) + " S" + std::to_string(s);
  const std::string feedLine = "G1 F" + gcodeWhole(feed);
  for (std::size_t i = 0; i < polylines.size(); ++i) {
    const Polyline cleaned = PolylineClean::clean(polylines[i]);
    const std::vector<Point>& points = cleaned.points;
    if (points.empty()) continue;
    lines.push_back("; --- 折线 " + std::to_string(i + 1) + "/" + n + " (" + std::to_string(points.size()) +
                    " 点" + (cleaned.closed ? ", 闭合" : "") + ") ---");
    lines.emplace_back("M5");
    lines.push_back(moveTo("G0", points.front()));
    lines.push_back(laserOn);
    lines.push_back(feedLine);
    for (std::size_t k = 1; k < points.size(); ++k) lines.push_back(moveTo("G1", points[k]));
    // The closing move is left out when the last point already lies within kGcodeMoveThresholdMm
    // of the first.
    if (cleaned.closed && points.size() >= 2 &&
        distance(points.back(), points.front()) > kGcodeMoveThresholdMm) {
      lines.push_back(moveTo("G1", points.front()));
    }
    lines.emplace_back("M5");
  }
  return lines;
}

}  // namespace orbel
