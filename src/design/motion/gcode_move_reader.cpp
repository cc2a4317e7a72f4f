/*
 * Replays a G-code program the way the controller would run it, handing out one move at a time.
 * next drains pending arc pieces, then a small ring queue, and reads another line only when both
 * are empty. readLine splits a line into words and refuses malformed ones; execute checks every
 * word against the modal state before committing anything, then queues sync, dwell and straight
 * moves. Arcs are checked and set up by queueArc and cut into straight pieces on demand by
 * nextArcPiece. A refused line leaves the state as it was; it is only counted, and the first one's
 * line number is kept.
 */
#include "design/motion/gcode_move_reader.h"

#include <cmath>
#include <cstring>

namespace orbel {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMaxCoordinateMm = 1e7;
// Angular travel this close to zero counts as none, so an arc ending where it starts becomes a
// full turn in its direction.
constexpr double kArcAngularEpsilon = 5e-7;
// Every this many arc pieces the rotation is recomputed exactly; between them it is stepped with a
// small-angle rotation, as the controller does to save time.
constexpr int kArcCorrectionEvery = 12;

// Divisors for the fraction digits; readNumber keeps at most 18 of them, so the index stays within
// the table.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// Blanks inside a word; form feed and vertical tab are skipped only between words, in readLine.
inline bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// A decimal number as the controller reads it: optional sign, digits with at most one point, blanks
// between them ignored (the controller drops them before parsing), no exponent. False when there is
// no digit.
bool readNumber(const char*& p, const char* end, double& out) {
  while (p < end && isBlank(*p)) ++p;
  // The digits build an integer mantissa that is scaled once at the end: "-12.50" gives mantissa
  // 1250 with two fraction digits, so 1250 / 1e2 and then the sign give -12.5. A sign with no
  // digit after it returns false.
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  std::uint64_t mantissa = 0;
  int significant = 0;  // digits held in the mantissa, leading zeros not counted
  int fraction = 0;     // of those, the ones after the point
  bool digits = false;
  bool point = false;
  bool tooLong = false;  // an integer part of more than 18 digits, far beyond any machine
  // Blanks are passed over even between digits, so "1 2.5" reads as 12.5; a second point or any
  // other character ends the number and is left for the caller.
  for (; p < end; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      digits = true;
      // Leading zeros keep the mantissa at 0 and are not counted, so "0.000125" keeps all its
      // digits: mantissa 125 over 1e6.
      if (point) {
        // Fraction digits past what a double holds change nothing.
        if (significant < 18 && fraction < 18) {
          mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
          if (mantissa != 0) ++significant;
          ++fraction;
        }
      } else if (significant < 18) {
        // Eighteen significant digits stay below 2^64; a further integer digit marks the number as
        // too long instead of losing magnitude.
        mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        if (mantissa != 0) ++significant;
      } else {
        tooLong = true;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else if (!isBlank(c)) {
      break;
    }
  }
  double value = static_cast<double>(mantissa);
  if (fraction > 0) value /= kPow10[fraction];
  out = negative ? -value : value;
  return digits && !tooLong;
}

}  // namespace

// The words of one line before they take effect. has holds one bit per letter, A at bit 0, and a
// value is read only when its bit is set; a group field left at 0 or -1 means the line names no
// code of that group.
struct GcodeMoveReader::Words {
  std::uint32_t has = 0;
  double value[26];
  int motion = -1;    // 0, 1, 2, 3 or 80
  int nonModal = -1;  // 40 dwell, 280, 281, 300, 301, 530, 920, 921 (G code times ten)
  // Holds 17, 18 or 19; units, distance and feedMode hold their G codes the same way (20/21,
  // 90/91, 93/94).
  int plane = 0;
  int units = 0;
  int distance = 0;
  int feedMode = 0;
  int spindle = -1;  // 3, 4, 5
  int stop = -1;     // 0, 1, 2, 30
  // Bit 1 for M7, bit 2 for M8.
  int coolantOn = 0;
  bool coolantOff = false;
  bool wcs = false;

  bool hasWord(char letter) const { return (has >> (letter - 'A')) & 1u; }
  double get(char letter) const { return value[letter - 'A']; }
  bool hasAxis() const { return hasWord('X') || hasWord('Y') || hasWord('Z'); }
};

// A tolerance of zero or below is raised to 1e-6 mm before queueArc cuts arcs with it.
GcodeMoveReader::GcodeMoveReader(std::string_view program, const MotionProfile& profile, MotionPoint start)
    : text_(program),
      arcTolerance_(std::max(profile.arcToleranceMm, 1e-6)),
      laserMode_(profile.laserMode),
      position_(start) {}

// A move that starts and ends at the current position and carries the laser output, power and line
// now in force; callers fill in the fields of their kind.
GcodeMove GcodeMoveReader::base(GcodeMove::Kind kind) const {
  GcodeMove move;
  move.kind = kind;
  move.from = position_;
  move.to = position_;
  move.laser = laser_;
  move.power = power_;
  move.line = line_;
  return move;
}

void GcodeMoveReader::push(const GcodeMove& move) {
  if (queueSize_ == static_cast<int>(queue_.size())) return;  // cannot happen: a line queues at most five
  // Appends at head plus size, wrapping round the fixed ring; next takes from the head.
  queue_[static_cast<std::size_t>((queueHead_ + queueSize_) % static_cast<int>(queue_.size()))] = move;
  ++queueSize_;
}

// When arcAfter_ has counted down to 0, the current arc's pieces come before whatever is still
// queued, so sync and dwell moves queued ahead of the arc on its line go first and a stop queued
// after it goes last. readLine returns true for blank, skipped and refused lines, so the loop
// keeps reading until something is queued or the text ends.
bool GcodeMoveReader::next(GcodeMove& move) {
  for (;;) {
    if (arcAfter_ == 0) {
      if (nextArcPiece(move)) return true;
      arcAfter_ = -1;
    }
    if (queueSize_ > 0) {
      move = queue_[static_cast<std::size_t>(queueHead_)];
      queueHead_ = (queueHead_ + 1) % static_cast<int>(queue_.size());
      --queueSize_;
      // Each move taken ahead of the arc brings its turn one step nearer.
      if (arcAfter_ > 0) --arcAfter_;
      return true;
    }
    if (!readLine()) return false;
  }
}

bool GcodeMoveReader::readLine() {
  // Each call consumes one line up to its line feed; pos_ lands one past it, so a last line
  // without a line feed still ends the text on the next call.
  if (pos_ >= text_.size()) return false;
  const char* begin = text_.data() + pos_;
  const char* stop = text_.data() + text_.size();
  const void* nl = std::memchr(begin, '\n', static_cast<std::size_t>(stop - begin));
  const char* end = nl ? static_cast<const char*>(nl) : stop;
  pos_ = static_cast<std::size_t>(end - text_.data()) + 1;
  ++line_;

  Words w;
  std::string_view powerList;
  bool refused = false;
  bool any = false;
  // Takes a slot only while it is empty, so two codes of the same group on one line refuse it.
  const auto claim = [&](int& slot, int code) {
    if (slot != -1) return false;
    slot = code;
    return true;
  };
  const char* p = begin;
  while (p < end && !refused) {
    const char c = *p;
    if (isBlank(c) || c == '\f' || c == '\v') {
      ++p;
      continue;
    }
    // A comment runs to its closing parenthesis, or to the end of the line when there is none.
    if (c == '(') {
      while (p < end && *p != ')') ++p;
      if (p < end) ++p;
      continue;
    }
    if (c == ';') break;
    // System commands ("$H", "$J=...") and program delimiters are not motion of the program.
    if (!any && (c == '$' || c == '%')) return true;
    // Letters count in either case; anything else where a word should start, such as a digit,
    // refuses the line.
    const char letter = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (letter < 'A' || letter > 'Z') {
      refused = true;
      break;
    }
    any = true;
    ++p;
    // Kept so a power list's text can start at the first S value.
    const char* numberStart = p;
    double v = 0;
    if (!readNumber(p, end, v)) {
      refused = true;
      break;
    }
    if (letter == 'G') {
      // G codes are compared as tenths, so G28.1 becomes 281 and G0 becomes 0; a finer fraction
      // such as G1.25 names no code and refuses the line.
      const long code = std::lround(v * 10);
      if (std::fabs(v * 10 - static_cast<double>(code)) > 1e-6) {
        refused = true;
        break;
      }
      switch (code) {
        case 0:
        case 10:
        case 20:
        case 30:
        case 800:
          // Stored as the G code divided by ten (0 to 3, or 80 for G80); a second motion code on
          // the line refuses it.
          refused = w.motion != -1;
          w.motion = static_cast<int>(code / 10);
          break;
        case 40:
        case 280:
        case 281:
        case 300:
        case 301:
        case 530:
        case 920:
        case 921:
          refused = !claim(w.nonModal, static_cast<int>(code));
          break;
        case 170:
        case 180:
        case 190:
          refused = w.plane != 0;
          w.plane = static_cast<int>(code / 10);
          break;
        case 200:
        case 210:
          refused = w.units != 0;
          w.units = static_cast<int>(code / 10);
          break;
        case 900:
        case 910:
          refused = w.distance != 0;
          w.distance = static_cast<int>(code / 10);
          break;
        case 930:
        case 940:
          refused = w.feedMode != 0;
          w.feedMode = static_cast<int>(code / 10);
          break;
        case 540:
        case 550:
        case 560:
        case 570:
        case 580:
        case 590:
          refused = w.wcs;
          w.wcs = true;
          break;
        case 400:  // cutter compensation off
        case 490:  // tool length offset cancel
        case 610:  // exact path
        case 911:  // incremental arc centres, the only mode there is
          break;
        default:
          refused = true;
      }
    } else if (letter == 'M') {
      // M codes must be whole numbers.
      const long code = std::lround(v);
      if (std::fabs(v - static_cast<double>(code)) > 1e-6) {
        refused = true;
        break;
      }
      switch (code) {
        case 0:
        case 1:
        case 2:
        case 30:
          refused = w.stop != -1;
          w.stop = static_cast<int>(code);
          break;
        case 3:
        case 4:
        case 5:
          refused = w.spindle != -1;
          w.spindle = static_cast<int>(code);
          break;
        case 7:
        case 8: {
          const int bit = code == 7 ? 1 : 2;
          // M7 and M8 may share a line, but neither may appear twice, and neither may appear with
          // M9.
          refused = w.coolantOff || (w.coolantOn & bit);
          w.coolantOn |= bit;
          break;
        }
        case 9:
          refused = w.coolantOff || w.coolantOn;
          w.coolantOff = true;
          break;
        default:
          refused = true;
      }
    } else {
      // Any other letter must be one of these value words and may appear only once per line; its
      // value is stored under its bit.
      if (!std::strchr("FIJKLNPRSTXYZ", letter) || w.hasWord(letter)) {
        refused = true;
        break;
      }
      w.has |= 1u << (letter - 'A');
      w.value[letter - 'A'] = v;
      if (letter == 'S' && p < end && *p == ':') {
        // A power list: one value per equal part of the move; the last one stays in force.
        const char* listStart = numberStart;
        while (p < end && *p == ':') {
          ++p;
          if (!readNumber(p, end, v) || v < 0) {
            refused = true;
            break;
          }
          w.value['S' - 'A'] = v;
        }
        const char* listEnd = p;
        while (listStart < listEnd && isBlank(*listStart)) ++listStart;
        while (listEnd > listStart && isBlank(listEnd[-1])) --listEnd;
        powerList = std::string_view(listStart, static_cast<std::size_t>(listEnd - listStart));
      }
    }
  }
  // Only lines with at least one word are run; a line of comments or blanks does nothing and is
  // not refused. A refused line is counted, and the first one's number is kept.
  if (!refused && any) refused = !execute(w, powerList);
  if (refused) {
    ++refused_;
    if (firstRefused_ == 0) firstRefused_ = line_;
  }
  return true;
}

// Each check below works on the line's words merged with the modal state in local copies, so
// returning false leaves the reader as it was; state changes only after queueArc succeeds.
bool GcodeMoveReader::execute(const Words& w, std::string_view powerList) {
  const bool inches = w.units ? w.units == 20 : inches_;
  const double unit = inches ? kMmPerInch : 1.0;
  const bool inverse = w.feedMode ? w.feedMode == 93 : inverseTime_;
  Motion motion = motion_;
  if (w.motion >= 0) {
    motion = w.motion == 0   ? Motion::rapid
             : w.motion == 1 ? Motion::linear
             : w.motion == 2 ? Motion::cw
             : w.motion == 3 ? Motion::ccw
                             : Motion::none;
  }
  const int nonModal = w.nonModal;
  // G28, G30 and G92 take the axis words as their own arguments, so those words start no motion
  // and a motion code beside them refuses the line.
  const bool axisCommand = nonModal == 280 || nonModal == 300 || nonModal == 920;
  if (nonModal == 920 && !w.hasAxis()) return false;
  if (axisCommand && w.motion >= 0) return false;
  const bool moving = w.hasAxis() && !axisCommand && motion != Motion::none;
  // After G80 there is no motion mode, so axis words with nothing to use them refuse the line.
  if (w.hasAxis() && !axisCommand && motion == Motion::none) return false;
  if (w.motion >= 2 && w.motion <= 3 && !w.hasAxis()) return false;
  const bool arc = moving && (motion == Motion::cw || motion == Motion::ccw);
  // G53 moves only under G0 or G1.
  if (nonModal == 530 && moving && motion != Motion::rapid && motion != Motion::linear) return false;
  if (!arc && (w.hasWord('I') || w.hasWord('J') || w.hasWord('K') || w.hasWord('R'))) return false;
  if (nonModal != 40 && w.hasWord('P')) return false;
  if (w.hasWord('L')) return false;
  if (w.hasWord('F') && w.get('F') < 0) return false;
  if (w.hasWord('S') && w.get('S') < 0) return false;
  if (w.hasWord('T') && w.get('T') < 0) return false;
  // A power list needs a G1 move with axis words on the same line to spread over.
  if (!powerList.empty() && !(moving && motion == Motion::linear)) return false;
  if (nonModal == 40 && (!w.hasWord('P') || w.get('P') < 0)) return false;

  double feed = feed_;
  if (inverse) {
    // Inverse time: F is 1/minutes and holds for this line only; every feed move needs one.
    if (moving && motion != Motion::rapid && !w.hasWord('F')) return false;
    // This F holds for this line only; feed_ keeps the last units-per-minute rate for when G94
    // returns.
    feed = w.hasWord('F') ? w.get('F') : 0;
  } else if (w.hasWord('F')) {
    // In inch mode the rate converts too: F10 under G20 is 254 mm/min.
    feed = w.get('F') * unit;
  }
  if (moving && motion != Motion::rapid && feed <= 0) return false;
  const int plane = w.plane ? w.plane : plane_;

  const bool absolute = w.distance ? w.distance == 90 : absolute_;
  MotionPoint target = position_;
  // G53 takes the value as machine coordinates, ignoring distance mode and the G92 offset;
  // otherwise absolute values add the offset and incremental ones add to the current position.
  // With an X offset of 5, X10 goes to 15 under G90 and to current plus 10 under G91.
  const auto axis = [&](char letter, double current, double offset) {
    if (!w.hasWord(letter)) return current;
    const double v = w.get(letter) * unit;
    if (nonModal == 530) return v;
    return absolute ? v + offset : current + v;
  };
  // G28 and G30 also compute a target, the point they pass through; G92 keeps its axis values for
  // the offset below.
  if (moving || nonModal == 280 || nonModal == 300) {
    target.x = axis('X', position_.x, offset_.x);
    target.y = axis('Y', position_.y, offset_.y);
    target.z = axis('Z', position_.z, offset_.z);
  }
  // No machine reaches this far; the step counters of the controller would overflow first.
  if (std::fabs(target.x) > kMaxCoordinateMm || std::fabs(target.y) > kMaxCoordinateMm ||
      std::fabs(target.z) > kMaxCoordinateMm) {
    return false;
  }
  if (arc) {
    // queueArc may still refuse the line; nothing has been committed yet.
    if (!queueArc(w, target, feed, unit, motion == Motion::cw, plane, inverse)) return false;
  }

  // The line is valid: apply it in the controller's order of execution.
  const double powerBefore = power_;
  if (w.feedMode) inverseTime_ = w.feedMode == 93;
  if (!inverse) feed_ = feed;
  if (w.hasWord('S')) power_ = w.get('S');
  bool sync = false;
  if (w.spindle >= 0) {
    const LaserOutput next = w.spindle == 3   ? LaserOutput::constant
                             : w.spindle == 4 ? LaserOutput::dynamic
                                              : LaserOutput::off;
    // Switching the laser output empties the planner, so a sync move marks it; naming the same
    // output again does not.
    sync = next != laser_;
    laser_ = next;
  }
  // Without laser mode a new spindle speed waits for the motion before it.
  if (!laserMode_ && laser_ != LaserOutput::off && power_ != powerBefore) sync = true;
  // M9 clears both coolant bits, while M7 and M8 add theirs to those already on; any change is a
  // sync.
  const int coolant = w.coolantOff ? 0 : (coolant_ | w.coolantOn);
  if (coolant != coolant_) sync = true;
  coolant_ = coolant;
  // The sync goes ahead of this line's dwell and motion, so the switching happens before the
  // machine moves.
  if (sync) push(base(GcodeMove::Kind::sync));
  if (nonModal == 40) {
    GcodeMove dwell = base(GcodeMove::Kind::dwell);
    dwell.dwellSeconds = w.get('P');
    push(dwell);
  }
  plane_ = plane;
  if (w.units) inches_ = w.units == 20;
  if (w.distance) absolute_ = w.distance == 90;
  if (nonModal == 920) {
    // G92 makes the current position read as the given value: at X30, G92 X10 sets the X offset to
    // 20, so a later absolute X10 goes back to 30.
    if (w.hasWord('X')) offset_.x = position_.x - w.get('X') * unit;
    if (w.hasWord('Y')) offset_.y = position_.y - w.get('Y') * unit;
    if (w.hasWord('Z')) offset_.z = position_.z - w.get('Z') * unit;
  } else if (nonModal == 921) {
    offset_ = {};
  }
  if (w.motion >= 0) motion_ = motion;

  if (nonModal == 280 || nonModal == 300) {
    // Through the given point to the stored position (the origin until one is stored).
    GcodeMove via = base(GcodeMove::Kind::rapid);
    via.to = target;
    push(via);
    GcodeMove home = base(GcodeMove::Kind::rapid);
    home.from = target;
    home.to = {};
    push(home);
    position_ = {};
  } else if (arc) {
    // The pieces follow the moves this line has already queued. The laser output and power are set
    // here because queueArc took them before this line's S and M words were committed.
    arcAfter_ = queueSize_;
    arc_.piece.laser = laser_;
    arc_.piece.power = power_;
    position_ = target;
  } else if (moving) {
    GcodeMove move = base(motion == Motion::rapid ? GcodeMove::Kind::rapid : GcodeMove::Kind::feed);
    move.to = target;
    if (move.kind == GcodeMove::Kind::feed) {
      move.feedMmPerMin = feed;
      // Inverse time gives the rate from the move's length: 10 mm at F2, a half-minute move, is 20
      // mm/min.
      if (inverse) {
        const double dx = target.x - position_.x, dy = target.y - position_.y, dz = target.z - position_.z;
        move.feedMmPerMin = std::sqrt(dx * dx + dy * dy + dz * dz) * feed;
      }
      move.powerList = powerList;
    }
    push(move);
    position_ = target;
  }

  // M0 is a pause and M2 or M30 ends the program; both empty the planner. The end also restores
  // G1, G17, G90, G94, laser off and coolant off, while units, feed, power and offsets stay.
  if (w.stop == 0) {
    ++pauses_;
    push(base(GcodeMove::Kind::sync));
  } else if (w.stop == 2 || w.stop == 30) {
    push(base(GcodeMove::Kind::sync));
    motion_ = Motion::linear;
    plane_ = 17;
    absolute_ = true;
    inverseTime_ = false;
    laser_ = LaserOutput::off;
    coolant_ = 0;
  }
  return true;
}

// Checks an arc and prepares arc_ for nextArcPiece; every refusal returns before arc_ is touched.
bool GcodeMoveReader::queueArc(const Words& w, const MotionPoint& target, double feed, double unit, bool cw,
                               int plane, bool inverse) {
  // The plane's two axes and the one that moves linearly with the arc.
  int a0 = 0, a1 = 1, lin = 2;
  char o0 = 'I', o1 = 'J';
  if (plane == 18) {
    a0 = 2, a1 = 0, lin = 1, o0 = 'K', o1 = 'I';
  } else if (plane == 19) {
    a0 = 1, a1 = 2, lin = 0, o0 = 'J', o1 = 'K';
  }
  const double start[3] = {position_.x, position_.y, position_.z};
  const double end[3] = {target.x, target.y, target.z};
  const double dx = end[a0] - start[a0];
  const double dy = end[a1] - start[a1];
  double off0 = 0, off1 = 0, radius = 0;
  // The centre lies on the perpendicular bisector of the chord, and h is its distance from the
  // chord's midpoint divided by half the chord. The sign of h picks the side from the direction,
  // and a negative R flips it. From (0,0) to (10,0) with R5, h is 0 and the centre is (5,0). Start
  // equal to end, or a chord longer than 2R, refuses the line.
  if (w.hasWord('R')) {
    radius = w.get('R') * unit;
    if (dx == 0 && dy == 0) return false;
    double h = 4.0 * radius * radius - dx * dx - dy * dy;
    if (h < 0) return false;
    h = -std::sqrt(h) / std::hypot(dx, dy);
    if (!cw) h = -h;
    if (radius < 0) {
      h = -h;
      radius = -radius;
    }
    off0 = 0.5 * (dx - dy * h);
    off1 = 0.5 * (dy + dx * h);
  } else {
    // At least one offset of the plane must be given, and the end must lie on the circle through
    // the start. An error above 0.005 mm refuses the line if it also exceeds 0.5 mm or 0.1 % of
    // the radius: at radius 100, 0.08 mm passes and 0.2 mm does not.
    if (!w.hasWord(o0) && !w.hasWord(o1)) return false;
    off0 = w.hasWord(o0) ? w.get(o0) * unit : 0;
    off1 = w.hasWord(o1) ? w.get(o1) * unit : 0;
    radius = std::hypot(off0, off1);
    const double delta = std::fabs(std::hypot(dx - off0, dy - off1) - radius);
    if (delta > 0.005 && (delta > 0.5 || delta > 0.001 * radius)) return false;
  }
  if (!std::isfinite(radius) || radius <= 0) return false;

  const double c0 = start[a0] + off0;
  const double c1 = start[a1] + off1;
  const double r0 = -off0, r1 = -off1;
  const double rt0 = end[a0] - c0, rt1 = end[a1] - c1;
  // Signed angle from the start radius to the end radius. Clockwise travel must be negative and
  // counter-clockwise travel positive, so a result on the wrong side, or within kArcAngularEpsilon
  // of zero, gets a full turn added in the arc's direction.
  double travel = std::atan2(r0 * rt1 - r1 * rt0, r0 * rt0 + r1 * rt1);
  if (cw) {
    if (travel >= -kArcAngularEpsilon) travel -= 2 * M_PI;
  } else if (travel <= kArcAngularEpsilon) {
    travel += 2 * M_PI;
  }
  // chord is half of a chord whose midpoint lies arcTolerance_ inside the circle, and the piece
  // count is the arc length over twice that, rounded down. The max keeps the root real. With
  // radius 10 and tolerance 0.002 mm, chord is about 0.2, and a quarter turn gives floor(7.854 /
  // 0.2) = 39 pieces. The test below is written so that a NaN count is also refused.
  const double chord = std::sqrt(std::max(arcTolerance_ * (2 * radius - arcTolerance_), 1e-12));
  const double count = std::floor(std::fabs(0.5 * travel * radius) / chord);
  // A bound far above any real arc keeps a pathological radius from running for hours.
  if (!(count < 1e7)) return false;
  const long segments = static_cast<long>(count);

  Arc& a = arc_;
  a.active = true;
  a.piece = base(GcodeMove::Kind::feed);
  a.piece.feedMmPerMin = feed;
  // In inverse time the whole arc shares one rate: the arc length plus the linear travel, times F.
  if (inverse) {
    a.piece.feedMmPerMin = (std::fabs(travel) * radius + std::fabs(end[lin] - start[lin])) * feed;
  }
  a.axis0 = a0, a.axis1 = a1, a.linear = lin;
  a.center0 = c0, a.center1 = c1;
  a.offset0 = off0, a.offset1 = off1;
  a.r0 = r0, a.r1 = r1;
  a.segments = segments;
  // index is the number of the piece to come next; with 0 or 1 segments the single piece goes
  // straight to the target.
  a.index = 1;
  a.sinceCorrection = 0;
  a.at = position_;
  a.target = target;
  // The step rotation uses short series in place of cos and sin, 1 - t²/2 and t - t³/6, and
  // nextArcPiece corrects it periodically.
  if (segments > 1) {
    a.thetaPerSegment = travel / static_cast<double>(segments);
    a.linearPerSegment = (end[lin] - start[lin]) / static_cast<double>(segments);
    const double t = a.thetaPerSegment;
    a.cosT = 2.0 - t * t;
    a.sinT = t * 0.16666667 * (a.cosT + 4.0);
    a.cosT *= 0.5;
  }
  return true;
}

bool GcodeMoveReader::nextArcPiece(GcodeMove& move) {
  Arc& a = arc_;
  if (!a.active) return false;
  move = a.piece;
  move.from = a.at;
  // Each piece before the last rotates the radius vector by one step. After twelve approximate
  // steps, the next vector is recomputed exactly from the centre-to-start vector turned by index
  // steps, so rounding cannot drift. The last piece goes exactly to the target.
  if (a.index < a.segments) {
    if (a.sinceCorrection < kArcCorrectionEvery) {
      const double r0 = a.r0 * a.cosT - a.r1 * a.sinT;
      a.r1 = a.r0 * a.sinT + a.r1 * a.cosT;
      a.r0 = r0;
      ++a.sinceCorrection;
    } else {
      const double angle = static_cast<double>(a.index) * a.thetaPerSegment;
      const double cosA = std::cos(angle), sinA = std::sin(angle);
      a.r0 = -a.offset0 * cosA + a.offset1 * sinA;
      a.r1 = -a.offset0 * sinA - a.offset1 * cosA;
      a.sinceCorrection = 0;
    }
    double p[3] = {a.at.x, a.at.y, a.at.z};
    p[a.axis0] = a.center0 + a.r0;
    p[a.axis1] = a.center1 + a.r1;
    // The axis outside the plane moves evenly with each piece, which makes a helix.
    p[a.linear] += a.linearPerSegment;
    move.to = {p[0], p[1], p[2]};
    ++a.index;
  } else {
    move.to = a.target;
    a.active = false;
  }
  // The next piece starts where this one ended.
  a.at = move.to;
  return true;
}

}  // namespace orbel
