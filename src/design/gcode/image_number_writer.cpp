#include "design/gcode/image_number_writer.h"

#include "design/gcode/gnum.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orbel {

namespace {

// ".d", ".dd" or ".ddd" without trailing zeros for each fraction of thousandths (empty for 0),
// and the digits of each whole number below 1000: coordinates are written from these tables.
struct DigitTables {
  char fraction[1000][4];
  unsigned char fractionLength[1000];
  char whole[1000][3];
  unsigned char wholeLength[1000];

  DigitTables() {
    for (int f = 0; f < 1000; ++f) {
      char text[4] = {'.', char('0' + f / 100), char('0' + f / 10 % 10), char('0' + f % 10)};
      int length = 4;
      while (length > 1 && text[length - 1] == '0') --length;
      if (length == 1) length = 0;
      std::copy_n(text, 4, fraction[f]);
      fractionLength[f] = static_cast<unsigned char>(length);
      const auto end = std::to_chars(whole[f], whole[f] + 3, f).ptr;
      wholeLength[f] = static_cast<unsigned char>(end - whole[f]);
    }
  }
};

const DigitTables& digitTables() {
  static const DigitTables tables;
  return tables;
}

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
  const DigitTables& t = digitTables();
  const long long whole = milli / 1000;
  if (whole < 1000) {
    out = std::copy_n(t.whole[whole], 3, out) - 3 + t.wholeLength[whole];
  } else {
    out = std::to_chars(out, out + 24, whole).ptr;
  }
  const int frac = static_cast<int>(milli % 1000);
  // Four characters are always copied; the length says how many count.
  std::copy_n(t.fraction[frac], 4, out);
  return out + t.fractionLength[frac];
}

// Below a million, value × 1000 is within 1.2e-7 of the exact product, so a fraction farther than
// 1e-6 from one half rounds the same way as the exact decimal expansion would. Gives false when
// the value must go through gnum.
bool thousandths(double value, long long& milli) {
  if (!(std::fabs(value) < 1e6)) return false;
  const double scaled = value * 1000.0;
  // floor through the integer conversion (exact below 1e9): much cheaper than std::floor
  // where the build may not assume SSE4.1.
  long long low = static_cast<long long>(scaled);
  if (static_cast<double>(low) > scaled) --low;
  const double fraction = scaled - static_cast<double>(low);
  if (std::fabs(fraction - 0.5) <= 1e-6) return false;
  milli = low + (fraction > 0.5 ? 1 : 0);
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
