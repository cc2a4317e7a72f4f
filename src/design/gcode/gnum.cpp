/*
 * Formats G-code numbers as fixed-point text through std::to_chars into a stack buffer. gnum and
 * appendGnum strip trailing zeros, while gcodeWhole and gcodeOneDecimal keep a fixed digit count.
 */
#include "design/gcode/gnum.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace orbel {

namespace {

// Fixed-point text of a value; "nan"/"inf" as the standard library writes them.
std::string_view fixedText(std::array<char, 400>& buffer, double value, int decimals) {
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "0";
  return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

}  // namespace

void appendGnum(std::string& out, double value, int decimals) {
  std::array<char, 400> buffer;
  // Clamping to 20 decimals keeps the longest fixed text of any double well within the
  // 400-character buffer.
  std::string_view text = fixedText(buffer, value, std::clamp(decimals, 0, 20));
  // Trailing zeros are stripped only when a point is present, so a whole number keeps its zeros:
  // 100 with 0 decimals stays "100", while 2.5 with 3 decimals goes "2.500" → "2.5".
  if (text.find('.') != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
  }
  // A tiny negative rounds to "-0.000", which stripping leaves as "-0", so it is written as "0".
  if (text == "-0") text = "0";
  out.append(text);
}

std::string gnum(double value, int decimals) {
  std::string out;
  appendGnum(out, value, decimals);
  return out;
}

std::string gcodeWhole(double value) {
  std::array<char, 400> buffer;
  // std::round rounds halves away from zero (2.5 → 3, -2.5 → -3) before the text is made with no
  // decimals.
  const double rounded = std::round(value);
  std::string text(fixedText(buffer, rounded, 0));
  if (text == "-0") text = "0";
  return text;
}

std::string gcodeOneDecimal(double value) {
  std::array<char, 400> buffer;
  return std::string(fixedText(buffer, value, 1));
}

}  // namespace orbel
