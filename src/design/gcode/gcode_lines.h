#pragma once

#include <string>
#include <vector>

namespace orbel {

// Lines of G-code as the element generators return them, without line ends; the builder joins
// them once into the program text.
using GcodeLines = std::vector<std::string>;

// Distances of this much or less are no move at all for the outline generators.
inline constexpr double kGcodeMoveThresholdMm = 0.0005;

// The laser-on word: constant power or power that the controller scales with speed.
inline const char* laserWord(bool constantPower) {
  return constantPower ? "M3" : "M4";
}

}  // namespace orbel
