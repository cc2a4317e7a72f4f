/*
 * Estimates, without running it, what a program does. It splits the bytes at line feeds, trims
 * each line, skips empty and ";" lines and counts the rest. It then tracks the modal state across
 * lines: absolute or relative mode, units, motion mode, laser on or off, power and position. Every
 * line with an X or Y grows the travel bounds. Only moves that are not rapid, made with the laser
 * on and power above 0, grow the burn bounds. For an arc, a square around its centre is added.
 */
#include "features/job/gcode_file_summary.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace orbel {

namespace {

constexpr double kInch = 25.4;
// Coordinates beyond this are not a machine's and are left out of the bounds.
constexpr double kReach = 1e6;

// The words of one line that matter for bounds; each flag is set when its code appears anywhere on
// the line.
struct Words {
  std::optional<double> x, y, i, j, r, s;
  std::optional<int> motion;  // 0..3
  bool absolute = false, relative = false, inches = false, mm = false;
  bool laserOn = false, laserOff = false;
  bool setting = false;  // "$" line: settings, jogs and the like, no program motion
};

// The words of one line, comments removed. Unknown words and malformed numbers are skipped.
Words wordsOf(std::string_view line) {
  Words w;
  std::string clean;
  clean.reserve(line.size());
  // Parenthesised comments may nest and are skipped with their contents. All whitespace is dropped
  // as well, so "G 1 X 10" is read as "G1X10".
  int depth = 0;
  for (char c : line) {
    // A ";" ends the line even inside parentheses.
    if (c == ';') break;
    if (c == '(') ++depth;
    if (depth == 0 && !std::isspace(static_cast<unsigned char>(c))) clean.push_back(c);
    if (c == ')' && depth > 0) --depth;
  }
  if (!clean.empty() && clean.front() == '$') {
    w.setting = true;
    return w;
  }
  std::size_t p = 0;
  while (p < clean.size()) {
    // Any character may act as the letter, digits included; unknown letters fall to the default
    // case below.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(clean[p])));
    ++p;
    // A controller's number: a sign, digits and one point; no exponent, no hexadecimal.
    const std::size_t start = p;
    if (p < clean.size() && (clean[p] == '-' || clean[p] == '+')) ++p;
    std::size_t digits = 0;
    bool point = false;
    while (p < clean.size() &&
           (std::isdigit(static_cast<unsigned char>(clean[p])) || (clean[p] == '.' && !point))) {
      if (clean[p] == '.') {
        point = true;
      } else {
        ++digits;
      }
      ++p;
    }
    // With no digits, the scan returns to just after the letter, and that character is read as the
    // next letter. For example, "X.Y5" gives "X", then ".", then "Y" with 5.
    if (digits == 0) {
      p = start;
      continue;
    }
    const double value = std::strtod(clean.substr(start, p - start).c_str(), nullptr);
    // Guards against a digit string long enough to overflow to infinity.
    if (!std::isfinite(value)) continue;
    switch (letter) {
      case 'G': {
        // Rounding to one decimal makes "G01" and "G1.0" both 1; a code like 38.2 matches none of
        // the cases below.
        const double code = std::round(value * 10) / 10;
        if (code == 0 || code == 1 || code == 2 || code == 3) w.motion = static_cast<int>(code);
        if (code == 90) w.absolute = true;
        if (code == 91) w.relative = true;
        if (code == 20) w.inches = true;
        if (code == 21) w.mm = true;
        break;
      }
      case 'M':
        // M3 and M4 switch the laser on; M5, M2 and M30 switch it off.
        if (value == 3 || value == 4) w.laserOn = true;
        if (value == 5 || value == 2 || value == 30) w.laserOff = true;
        break;
      case 'X':
        w.x = value;
        break;
      case 'Y':
        w.y = value;
        break;
      case 'I':
        w.i = value;
        break;
      case 'J':
        w.j = value;
        break;
      case 'R':
        w.r = value;
        break;
      case 'S':
        w.s = value;
        break;
      default:
        break;
    }
  }
  return w;
}

// A rectangle with any side beyond kReach is dropped whole, not clipped.
void include(std::optional<Rect>& bounds, const Rect& r) {
  if (std::abs(r.left) > kReach || std::abs(r.right) > kReach || std::abs(r.top) > kReach ||
      std::abs(r.bottom) > kReach)
    return;
  bounds = bounds ? bounds->united(r) : r;
}

}  // namespace

GcodeFileSummary GcodeFileSummary::of(QByteArrayView program) {
  GcodeFileSummary out;
  // The state at program start: absolute, millimetres, rapid motion, laser off, power 0, head at
  // the origin.
  bool absolute = true;
  double scale = 1;
  int motion = 0;
  bool laser = false;
  double power = 0;
  Point at{0, 0};
  qsizetype from = 0;
  while (from < program.size()) {
    qsizetype to = from;
    while (to < program.size() && program[to] != '\n') ++to;
    std::string_view raw(program.data() + from, static_cast<std::size_t>(to - from));
    from = to + 1;
    // The same lines as the stream sends: trimmed, empty and ";" lines left out.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!raw.empty() && blank(raw.front())) raw.remove_prefix(1);
    while (!raw.empty() && blank(raw.back())) raw.remove_suffix(1);
    if (raw.empty() || raw.front() == ';') continue;
    ++out.lines;
    const Words w = wordsOf(raw);
    // "$" lines count toward lines but move nothing.
    if (w.setting) continue;
    // When G20 and G21 share a line, millimetres win because that check comes second; likewise G91
    // wins over G90 and laser off over laser on.
    if (w.inches) scale = kInch;
    if (w.mm) scale = 1;
    if (w.absolute) absolute = true;
    if (w.relative) {
      absolute = false;
      out.relative = true;
    }
    if (w.laserOn) laser = true;
    if (w.laserOff) laser = false;
    if (w.s) power = *w.s;
    if (w.motion) motion = *w.motion;
    // Modal words on a line without X or Y still take effect above, but no move is recorded.
    if (!w.x && !w.y) continue;
    Point next = at;
    // Relative values are scaled offsets: from x = 10 in inches, "X1" reaches 10 + 25.4 = 35.4.
    if (w.x) next.x = absolute ? *w.x * scale : at.x + *w.x * scale;
    if (w.y) next.y = absolute ? *w.y * scale : at.y + *w.y * scale;
    Rect swept = Rect::spanned(at, next);
    // Motion 2 and 3 are arcs.
    if (motion >= 2) {
      double radius = 0;
      Point centre = at;
      if (w.i || w.j) {
        centre = {at.x + w.i.value_or(0) * scale, at.y + w.j.value_or(0) * scale};
        radius = std::hypot(at.x - centre.x, at.y - centre.y);
      } else if (w.r) {
        // The centre lies within the radius of the chord's middle, so every point of the arc within twice it.
        radius = 2 * std::abs(*w.r * scale);
        centre = {(at.x + next.x) / 2, (at.y + next.y) / 2};
      }
      // A zero or non-finite radius adds nothing beyond the straight span.
      if (std::isfinite(radius) && radius > 0)
        swept = swept.united({centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius});
    }
    include(out.travel, swept);
    // Rapid moves (motion 0) never count as burning, even with the laser on.
    if (motion != 0 && laser && power > 0) include(out.burn, swept);
    at = next;
  }
  return out;
}

}  // namespace orbel
