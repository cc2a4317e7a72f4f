#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "design/motion/gcode_move.h"
#include "design/motion/motion_profile.h"

namespace orbel {

// Reads a G-code program the way a GRBL 1.1 controller executes it, one move at a time: the modal
// state (motion, units, distance mode, plane, offsets, feed, laser), arcs cut into straight pieces
// by the arc tolerance with the controller's own stepping, dwells, and the points where the
// controller empties its planner (spindle or coolant switched, pause, program end).
//
// A line the controller would refuse (unknown word, missing value, bad arc, ...) is skipped as the
// controller skips it and counted. Input is untrusted: any text is read without fault. The reader
// keeps a view of the text, which must outlive it. It starts at the machine origin with the
// controller's power-on state.
class GcodeMoveReader {
 public:
  GcodeMoveReader(std::string_view program, const MotionProfile& profile, MotionPoint start = {});

  // The next move; false when the program is exhausted.
  bool next(GcodeMove& move);

  // Lines read so far (counted from 1), and of those the ones the controller would refuse.
  int linesRead() const { return line_; }
  int refusedLines() const { return refused_; }
  // Line (from 1) of the first refused line; 0 when none.
  int firstRefusedLine() const { return firstRefused_; }
  // M0 pauses met: the controller waits for the user there.
  int pauses() const { return pauses_; }

 private:
  struct Words;
  enum class Motion : std::uint8_t { rapid, linear, cw, ccw, none };

  bool readLine();
  // Applies one parsed line; false when the controller would refuse it.
  bool execute(const Words& w, std::string_view powerList);
  // Prepares the pieces of an arc from the current position; false when the controller refuses it.
  bool queueArc(const Words& w, const MotionPoint& target, double feed, double unit, bool clockwise,
                int plane, bool inverseTime);
  void push(const GcodeMove& move);
  bool nextArcPiece(GcodeMove& move);
  GcodeMove base(GcodeMove::Kind kind) const;

  std::string_view text_;
  std::size_t pos_ = 0;
  double arcTolerance_;
  bool laserMode_;

  // Modal state.
  Motion motion_ = Motion::rapid;
  int plane_ = 17;
  bool absolute_ = true;
  bool inches_ = false;
  bool inverseTime_ = false;
  double feed_ = 0;  // mm/min
  double power_ = 0;
  LaserOutput laser_ = LaserOutput::off;
  int coolant_ = 0;
  MotionPoint position_;
  MotionPoint offset_;  // G92
  int line_ = 0;
  int refused_ = 0;
  int firstRefused_ = 0;
  int pauses_ = 0;

  // Moves of the line being read, in order; a queued arc expands where it stands.
  std::array<GcodeMove, 6> queue_{};
  int queueHead_ = 0;
  int queueSize_ = 0;
  // Moves still to be taken from the queue before the line's arc runs; -1 when there is none.
  int arcAfter_ = -1;

  struct Arc {
    bool active = false;
    GcodeMove piece;  // the template of every piece
    int axis0 = 0, axis1 = 1, linear = 2;
    double center0 = 0, center1 = 0;
    double offset0 = 0, offset1 = 0;  // from the centre to the start, negated (as I/J give it)
    double r0 = 0, r1 = 0;            // from the centre to the current piece's end
    double thetaPerSegment = 0, linearPerSegment = 0;
    double cosT = 0, sinT = 0;
    long segments = 0;
    long index = 0;
    int sinceCorrection = 0;
    MotionPoint at;
    MotionPoint target;
  } arc_;
};

}  // namespace orbel
