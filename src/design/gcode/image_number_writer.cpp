#include "design/gcode/image_number_writer.h"

#include "design/gcode/gnum.h"

#include <charconv>
#include <cmath>

namespace orbel {

namespace {

// A count of thousandths as gnum writes it: no trailing zeros, no point without decimals.
void appendMilli(std::string& out, long long milli) {
  if (milli < 0) {
    out.push_back('-');
    milli = -milli;
  }
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, milli / 1000);
  out.append(buffer, end);
  int frac = static_cast<int>(milli % 1000);
  if (frac == 0) return;
  char digits[4] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10), 0};
  int length = 3;
  while (digits[length - 1] == '0') --length;
  out.push_back('.');
  out.append(digits, length);
}

}  // namespace

void ImageNumberWriter::appendGnum(std::string& out, double value) {
  // Below a million, value × 1000 is within 1.2e-7 of the exact product, so a fraction farther
  // than 1e-6 from one half rounds the same way as the exact decimal expansion would.
  if (std::fabs(value) < 1e6) {
    const double scaled = value * 1000.0;
    const double low = std::floor(scaled);
    const double fraction = scaled - low;
    if (std::fabs(fraction - 0.5) > 1e-6) {
      const long long milli = static_cast<long long>(low) + (fraction > 0.5 ? 1 : 0);
      if (milli == 0) {
        out.push_back('0');
      } else {
        appendMilli(out, milli);
      }
      return;
    }
  }
  orbel::appendGnum(out, value);
}

void ImageNumberWriter::appendWhole(std::string& out, double value) {
  const double rounded = std::round(value);
  if (std::fabs(rounded) < 9e15) {
    appendInt(out, static_cast<long long>(rounded));
    return;
  }
  out += gcodeWhole(value);
}

void ImageNumberWriter::appendInt(std::string& out, long long value) {
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

}  // namespace orbel
