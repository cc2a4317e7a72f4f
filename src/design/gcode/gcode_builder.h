#pragma once

#include <QSizeF>
#include <optional>
#include <string>
#include <vector>

#include "design/gcode/gcode_limits.h"
#include "design/geometry/point.h"
#include "design/model/design_element.h"
#include "design/model/left_out_element.h"

namespace orbel {

class DesignDocument;
struct DesignGroup;

// Turns a whole design into one G-code program: the preamble, one block per output group (header,
// start commands, the passes, end commands) and a trailer that switches the laser off and parks
// the head. Pure: reads the document, the curve tolerance in force and its own parameters.
//
// A design is held to its limits before anything is written (GcodeJobCheck), the text never grows
// past the program limit, and every line of the result passes the sender's line check; a design
// that fails any of these, or a build that runs out of memory, throws GcodeBuildError.
class GcodeBuilder {
 public:
  static constexpr int kMaxS = 1000;
  static constexpr double kTravelFeed = 2000;

  // The park position is clamped into the work area when one is given: a place chosen on a
  // larger machine must not drive the head into the frame of this one.
  // tolerance: the curve tolerance for flattening (mm); absent means the one in force now.
  explicit GcodeBuilder(Point parkPosition, std::optional<QSizeF> workArea = std::nullopt,
                        std::optional<double> tolerance = std::nullopt, int maxS = kMaxS,
                        double travelFeed = kTravelFeed, GcodeLimits limits = {});

  // The program, lines joined by single line feeds, none after the last line. Elements that
  // cannot be engraved (a picture without pixels, an element in a group of the other kind) are
  // left out and, when `leftOut` is given, appended to it with their reason.
  std::string build(const DesignDocument& document, std::vector<LeftOutElement>* leftOut = nullptr) const;

  Point parkPosition() const { return parkPosition_; }

  // Which auxiliary outputs the controller has (both by default). A stock GRBL build without
  // mist coolant refuses "M7" (error:20); a group's setting for a missing output is left out.
  void setAuxiliaryOutputs(bool mist, bool flood) {
    mist_ = mist;
    flood_ = flood;
  }
  // The indices of the groups with work whose enabled M7 or M8 setting would be left out: what
  // the user is told at job start.
  std::vector<int> groupsLosingAuxiliary(const DesignDocument& document) const;

  // power / 100 × maxS, halves away from zero, clamped to 0..maxS (0 for a non-finite power).
  static int sValue(double powerPercent, int maxS = kMaxS);
  // The point inside 0..width × 0..height; a coordinate that is not finite becomes 0. An area
  // that is not a positive finite size leaves finite coordinates as they are.
  static Point clampToArea(Point p, const std::optional<QSizeF>& area);

 private:
  struct Numbered {
    int number;  // from 1, in document order
    ElementPtr element;
  };

  std::string write(const DesignDocument& document, std::vector<LeftOutElement>* leftOut) const;
  void writeGroup(std::string& out, const DesignGroup& group, const std::vector<Numbered>& elements) const;

  Point parkPosition_;
  GcodeLimits limits_;
  double tolerance_;
  int maxS_;
  double travelFeed_;
  bool mist_ = true;
  bool flood_ = true;
};

}  // namespace orbel
