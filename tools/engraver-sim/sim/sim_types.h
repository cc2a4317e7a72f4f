#pragma once

#include <QString>
#include <chrono>
#include <cstdint>

namespace orbel::sim {

// Simulated time: microseconds since the simulator was created.
using SimDuration = std::chrono::microseconds;
using SimTime = std::chrono::microseconds;

// A machine position in millimetres.
struct SimPoint {
  double x = 0;
  double y = 0;
  double z = 0;

  bool operator==(const SimPoint&) const = default;
};

// The GRBL machine state as a status report names it.
enum class SimGrblState { idle, run, hold, jog, alarm, door, check, home, sleep };

// The report text: "Idle", "Run", "Hold" and so on.
QString stateName(SimGrblState state);

// The state byte the offline-job status record carries for the GRBL application.
std::uint8_t stateCode(SimGrblState state);

// How the spindle output (the laser) is switched: M5, M3 (constant power) or M4 (dynamic power).
enum class SpindleMode { off, constant, dynamic };

// Something the host did that a strict engraver holds against it.
struct SimViolation {
  SimTime at{0};
  QString text;

  bool operator==(const SimViolation&) const = default;
};

// The applications a maker board can run, by code.
namespace app_code {
inline constexpr int bundle = 0;  // not an application: the firmware-bundle row of the table
inline constexpr int system = 1;
inline constexpr int ruva = 2;
inline constexpr int grbl = 3;
}  // namespace app_code

}  // namespace orbel::sim
