#pragma once

#include <cstddef>
#include <string>

namespace orbel {

// Appends G-code numbers to a text without building a string per number. The raster and hatch
// writers produce millions of coordinates; formatting each through a general formatter would
// dominate their cost, so values whose rounding to three decimals is unambiguous are written
// from an integer, and only values within a hair of a rounding tie (or outside the range where
// that is exact) go through gnum itself. The text is always exactly what gnum gives.
class ImageNumberWriter {
 public:
  // The longest text put() can write.
  static constexpr std::size_t kMaxChars = 400;

  // gnum(value) with three decimals, appended.
  static void appendGnum(std::string& out, double value);
  // The same written at `out`, which must have room for kMaxChars; gives the end.
  static char* put(char* out, double value);
  // A feed as a whole number (halves away from zero), appended: 6000, 1235.
  static void appendWhole(std::string& out, double value);
  // An integer, appended.
  static void appendInt(std::string& out, long long value);
};

}  // namespace orbel
