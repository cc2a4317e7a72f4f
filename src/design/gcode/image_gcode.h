#pragma once

#include <cstdint>
#include <string>

#include "design/gcode/gcode_lines.h"
#include "design/image/processed_image.h"
#include "design/model/scan_direction.h"

namespace orbel {

// Engraves a grid of power levels as a raster: one scan line per pixel row (or column), lines
// alternating in direction, each written as relative moves whose S follows the level (level 255
// is the group's S). Blank ends of a line are skipped, an optional overscan runs on past the last
// burnt pixel, and with clustering short runs are packed into one move with a colon-separated S
// list, one value per pixel.
class ImageGcode {
 public:
  // pitch: mm per pixel along and between the lines. x0, yTop: the image's left and top edges.
  static GcodeLines generate(bool clustering, bool constantPower, bool constantSpeed,
                             const ProcessedImage& image, int s, double feed, double pitch, double x0,
                             double yTop, double overscan, ScanDirection scanDir);

  // The same lines appended to a program text, each followed by a line feed. Room for the lines
  // is reserved once from a quick count of level changes. Throws GcodeTextFull when the text
  // would grow past maxChars.
  static void write(std::string& program, bool clustering, bool constantPower, bool constantSpeed,
                    const ProcessedImage& image, int s, double feed, double pitch, double x0, double yTop,
                    double overscan, ScanDirection scanDir, std::size_t maxChars = SIZE_MAX);
};

}  // namespace orbel
