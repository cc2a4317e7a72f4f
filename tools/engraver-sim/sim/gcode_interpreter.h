#pragma once

#include "sim/gcode_words.h"
#include "sim/grbl_settings.h"
#include "sim/motion_block.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace orbel::sim {

// What one executed G-code line asks of the machine, in this order: wait for the planner to empty
// (`sync`), switch spindle and coolant, dwell, queue the motion blocks, and end or pause the program.
struct GcodeAction {
  int error = 0;  // a GRBL error code; nothing else applies when it is set
  bool sync = false;
  std::optional<SpindleMode> spindle;
  double spindleSpeed = 0;
  std::optional<int> coolant;  // bit 0 mist (M7), bit 1 flood (M8)
  double dwellSeconds = 0;
  std::vector<MotionBlock> blocks;
  bool softLimitHit = false;  // a target lies outside the travel while soft limits are on
  bool pause = false;         // M0 / M1
  bool programEnd = false;    // M2 / M30
};

// The modal G-code state of GRBL's parser and the execution of lines and jog commands against it.
// It tracks the planned position: where the machine will be once every queued block has run.
class GcodeInterpreter {
 public:
  explicit GcodeInterpreter(const GrblSettings& settings, bool takesM7 = true)
      : settings_(settings), takesM7_(takesM7) {}

  GcodeAction execute(const QByteArray& cleanLine, std::int64_t sourceEnd = -1);
  // The text after "$J=".
  GcodeAction jog(const QByteArray& cleanJog);

  // Back to the power-on modal state (soft reset, M2).
  void reset();
  // After motion stopped early (reset, jog cancel, homing) the planned position is the real one.
  void syncPosition(const SimPoint& machine) { position_ = machine; }

  const SimPoint& plannedPosition() const { return position_; }
  SimPoint workOffset() const { return g92_; }
  SpindleMode spindle() const { return spindle_; }
  double spindleSpeed() const { return speed_; }
  double feedRate() const { return feed_; }
  int coolant() const { return coolant_; }
  // The "$G" report, "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]".
  QByteArray parserStateReport() const;

 private:
  enum class Motion { rapid, linear, cw, ccw, none };

  bool outsideTravel(const SimPoint& machine) const;
  int appendArc(GcodeAction& action, const SimPoint& target, bool clockwise, std::optional<double> i,
                std::optional<double> j, std::optional<double> r, double feed, SpindleMode spindle,
                const QList<double>& power, double unit) const;

  const GrblSettings& settings_;
  Motion motion_ = Motion::rapid;
  int plane_ = 17;
  bool absolute_ = true;
  bool inches_ = false;
  int wcs_ = 54;
  double feed_ = 0;  // mm/min
  double speed_ = 0;
  SpindleMode spindle_ = SpindleMode::off;
  int coolant_ = 0;
  bool takesM7_ = true;
  SimPoint g92_;
  SimPoint position_;
};

}  // namespace orbel::sim
