#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "design/gcode/gcode_lines.h"
#include "design/model/polyline.h"
#include "design/model/scan_direction.h"

namespace orbel {

// Fills closed contours with parallel hatch lines by the even-odd rule: scan lines at the
// group's interval across the bounding box of all contours, burning between pairs of sorted
// crossings, every other line in the opposite direction, with an optional run-on past the last
// span of a line. Holes stay unburnt, and so does the overlap of two contours.
//
// Every contour counts as closed whatever its flag says; contours of fewer than two points are
// ignored, as are edges touching a coordinate that is not a finite number. Scan positions are
// reached by repeated addition of the interval to the box's first edge, as the machine's
// positions are expected to be; the sweep ends early if the interval no longer moves the
// position (it would never end), and a non-positive interval writes nothing.
class TextFillGcode {
 public:
  // contours in machine millimetres. Empty when there is no edge.
  static GcodeLines generate(bool constantPower, bool constantSpeed, std::span<const Polyline> contours,
                             int s, ScanDirection scanDir, double feed, double overscan, double interval);

  // The same lines appended to a program text, each followed by a line feed. Throws
  // GcodeTextFull when the text would grow past maxChars.
  static void write(std::string& program, bool constantPower, bool constantSpeed,
                    std::span<const Polyline> contours, int s, ScanDirection scanDir, double feed,
                    double overscan, double interval, std::size_t maxChars = SIZE_MAX);
};

}  // namespace orbel
