#pragma once

#include <string>

namespace orbel {

// The one number format of G-code coordinates: fixed-point with `decimals` digits, then trailing
// zeros and a bare point removed, and "-0" written as "0". So 12.0 → "12", 0.12345 → "0.123",
// -0.0004 → "0".
std::string gnum(double value, int decimals = 3);
// The same, appended to `out` without a temporary (the raster and hatch writers call it per move).
void appendGnum(std::string& out, double value, int decimals = 3);

// A feed or other value written as a whole number, rounded half away from zero ("6000").
std::string gcodeWhole(double value);
// A dwell time with exactly one decimal ("0.5", "2.0").
std::string gcodeOneDecimal(double value);

}  // namespace orbel
