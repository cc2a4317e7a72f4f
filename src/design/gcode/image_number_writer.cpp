#include "design/gcode/image_number_writer.h"

#include "design/gcode/gnum.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orbel {

namespace {

// A count of thousandths as gnum writes it: no trailing zeros, no point without decimals.
char* putMilli(char* out, long long milli) {
  if (milli == 0) {
    *out++ = '0';
    return out;
  }
  if (milli < 0) {
    *out++ = '-';
    milli = -milli;
  }
  out = std::to_chars(out, out + 24, milli / 1000).ptr;
  const int frac = static_cast<int>(milli % 1000);
  if (frac == 0) return out;
  *out++ = '.';
  *out++ = char('0' + frac / 100);
  if (frac % 100 == 0) return out;
  *out++ = char('0' + frac / 10 % 10);
  if (frac % 10 == 0) return out;
  *out++ = char('0' + frac % 10);
  return out;
}

// Below a million, value × 1000 is within 1.2e-7 of the exact product, so a fraction farther than
// 1e-6 from one half rounds the same way as the exact decimal expansion would. Gives false when
// the value must go through gnum.
bool thousandths(double value, long long& milli) {
  if (!(std::fabs(value) < 1e6)) return false;
  const double scaled = value * 1000.0;
  const double low = std::floor(scaled);
  const double fraction = scaled - low;
  if (std::fabs(fraction - 0.5) <= 1e-6) return false;
  milli = static_cast<long long>(low) + (fraction > 0.5 ? 1 : 0);
  return true;
}

}  // namespace

void ImageNumberWriter::appendGnum(std::string& out, double value) {
  char buffer[kMaxChars];
  out.append(buffer, put(buffer, value));
}

char* ImageNumberWriter::put(char* out, double value) {
  long long milli = 0;
  if (thousandths(value, milli)) return putMilli(out, milli);
  std::string text = gnum(value);
  text.resize(std::min(text.size(), kMaxChars));
  return std::copy(text.begin(), text.end(), out);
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
