#pragma once

#include <cstdint>
#include <string_view>

namespace orbel {

// A position in machine coordinates, mm.
struct MotionPoint {
  double x = 0;
  double y = 0;
  double z = 0;

  bool operator==(const MotionPoint&) const = default;
};

// The laser output a move runs with: off (M5), constant power (M3), power scaled with the speed (M4).
enum class LaserOutput : std::uint8_t { off, constant, dynamic };

// One step of a program as the controller executes it. Arcs come as their straight pieces.
struct GcodeMove {
  enum class Kind : std::uint8_t {
    rapid,  // G0 (and the moves of G28/G30): at the axes' maximum rates
    feed,   // G1, and the pieces of G2/G3, at `feedMmPerMin`
    dwell,  // G4: the planner empties, then the machine waits `dwellSeconds`
    sync,   // the planner empties and nothing moves: spindle or coolant switched, pause, program end
  };

  Kind kind = Kind::rapid;
  MotionPoint from;
  MotionPoint to;
  double feedMmPerMin = 0;
  double dwellSeconds = 0;
  LaserOutput laser = LaserOutput::off;
  // The S word in force at the end of the move.
  double power = 0;
  // When the line gave several S values separated by ":", their text ("0:250:1000"); each value
  // holds for an equal part of the move. Empty otherwise. Points into the program text.
  std::string_view powerList;
  // Line of the program, counted from 1.
  int line = 0;

  // Whether the beam can be on: a feed move with the laser switched on and some power.
  bool burns() const {
    return kind == Kind::feed && laser != LaserOutput::off && (power > 0 || !powerList.empty());
  }
  bool moves() const { return kind == Kind::rapid || kind == Kind::feed; }
};

}  // namespace orbel
