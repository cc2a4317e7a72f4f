/*
 * Interprets single GRBL G-code lines and jog commands against a modal parser state. parseWords
 * turns a line's words into a Parsed record, enforcing the supported codes, modal groups and
 * repeated letters. execute then checks every combination and builds the motion blocks, with arcs
 * cut into chords by appendArc, before it changes any state, so a refused line leaves the
 * interpreter untouched. Only then does it apply modal changes and report spindle, coolant, dwell,
 * pause and program-end effects in the GcodeAction. position_ is the planned end point and moves
 * with each accepted move or jog.
 */
#include "sim/gcode_interpreter.h"

#include "sim/grbl_codes.h"

#include <QString>
#include <cmath>
#include <map>

namespace orbel::sim {

namespace {

constexpr double kMmPerInch = 25.4;
// An arc whose swept angle is within this of zero is taken as a full circle, so an arc ending
// where it starts runs all the way round.
constexpr double kArcAngularEpsilon = 5e-7;

// Modal groups, for "two commands of one group on a line" (error:21).
enum Group {
  // G4, G53, G92 and G92.1 all claim this one group, so only one of them may stand on a line.
  gNonModal,
  gMotion,
  gPlane,
  gDistance,
  gArcDistance,
  gFeedMode,
  gUnits,
  gCutter,
  gLength,
  gWcs,
  gPath,
  mStop,
  mSpindle,
  mCoolant,
  kGroups
};

// The words of one line after parseWords: which commands appeared, and the single word kept for
// each value letter.
struct Parsed {
  std::optional<int> motion;  // 0, 1, 2, 3 or 80
  std::optional<int> plane, distance, units, wcs;
  bool dwell = false, g53 = false, g92 = false, g92Clear = false;
  std::optional<int> stop;
  std::optional<SpindleMode> spindle;
  int coolantOn = 0;
  bool coolantOff = false;
  std::map<char, GcodeWord> values;

  std::optional<double> get(char letter) const {
    const auto it = values.find(letter);
    return it == values.end() ? std::nullopt : std::optional<double>(it->second.value);
  }
  bool has(char letter) const { return values.count(letter) > 0; }
  bool hasAxis() const { return has('X') || has('Y') || has('Z'); }
};

int parseWords(const QList<GcodeWord>& words, Parsed& p) {
  bool groups[kGroups] = {};
  const auto claim = [&](Group g) {
    if (groups[g]) return false;
    groups[g] = true;
    return true;
  };
  for (const GcodeWord& w : words) {
    if (w.letter == 'G') {
      // G numbers are compared in tenths, so G1 becomes 10 and G91.1 becomes 911; any finer part,
      // as in G1.25, is refused.
      const long code10 = std::lround(w.value * 10);
      if (std::fabs(w.value * 10 - static_cast<double>(code10)) > 1e-6) return grbl_error::unsupportedCommand;
      Group group = gNonModal;
      switch (code10) {
        case 0:
        case 10:
        case 20:
        case 30:
        case 800:
          group = gMotion;
          p.motion = static_cast<int>(code10 / 10);
          break;
        case 40:
          p.dwell = true;
          break;
        case 170:
        case 180:
        case 190:
          group = gPlane;
          p.plane = static_cast<int>(code10 / 10);
          break;
        case 200:
        case 210:
          group = gUnits;
          p.units = static_cast<int>(code10 / 10);
          break;
        case 530:
          p.g53 = true;
          break;
        case 540:
        case 550:
        case 560:
        case 570:
        case 580:
        case 590:
          group = gWcs;
          p.wcs = static_cast<int>(code10 / 10);
          break;
        case 900:
        case 910:
          group = gDistance;
          p.distance = static_cast<int>(code10 / 10);
          break;
        case 911:
          group = gArcDistance;
          break;
        case 920:
          p.g92 = true;
          break;
        case 921:
          p.g92Clear = true;
          break;
        // G94, G40, G49 and G61 are accepted but store nothing; they only take part in the
        // one-per-group check.
        case 940:
          group = gFeedMode;
          break;
        case 400:
          group = gCutter;
          break;
        case 490:
          group = gLength;
          break;
        case 610:
          group = gPath;
          break;
        default:
          return grbl_error::unsupportedCommand;
      }
      if (!claim(group)) return grbl_error::modalGroupViolation;
    } else if (w.letter == 'M') {
      const long code = std::lround(w.value);
      if (std::fabs(w.value - static_cast<double>(code)) > 1e-6) return grbl_error::unsupportedCommand;
      switch (code) {
        case 0:
        case 1:
        case 2:
        case 30:
          if (!claim(mStop)) return grbl_error::modalGroupViolation;
          p.stop = static_cast<int>(code);
          break;
        case 3:
        case 4:
        case 5:
          if (!claim(mSpindle)) return grbl_error::modalGroupViolation;
          p.spindle = code == 3 ? SpindleMode::constant : code == 4 ? SpindleMode::dynamic : SpindleMode::off;
          break;
        case 7:
        case 8: {
          // M7 and M8 may share a line, but neither may repeat or meet M9.
          const int bit = code == 7 ? 1 : 2;
          if (p.coolantOff || (p.coolantOn & bit)) return grbl_error::modalGroupViolation;
          p.coolantOn |= bit;
          break;
        }
        case 9:
          if (p.coolantOff || p.coolantOn) return grbl_error::modalGroupViolation;
          p.coolantOff = true;
          break;
        default:
          return grbl_error::unsupportedCommand;
      }
    } else {
      // Any other letter, such as A, is unsupported; a second word of the same letter is a repeat.
      if (!QByteArrayView("FIJKLNPRSTXYZ").contains(w.letter)) return grbl_error::unsupportedCommand;
      if (p.values.count(w.letter)) return grbl_error::wordRepeated;
      p.values[w.letter] = w;
    }
  }
  return 0;
}

}  // namespace

void GcodeInterpreter::reset() {
  motion_ = Motion::rapid;
  plane_ = 17;
  absolute_ = true;
  inches_ = false;
  wcs_ = 54;
  feed_ = 0;
  speed_ = 0;
  spindle_ = SpindleMode::off;
  coolant_ = 0;
}

bool GcodeInterpreter::outsideTravel(const SimPoint& m) const {
  constexpr double slack = 1e-6;
  return m.x < -slack || m.y < -slack || m.x > settings_.travelX() + slack ||
         m.y > settings_.travelY() + slack;
}

GcodeAction GcodeInterpreter::execute(const QByteArray& cleanLine, std::int64_t sourceEnd) {
  GcodeAction action;
  const auto split = splitGcodeWords(cleanLine);
  if (const int* error = std::get_if<int>(&split)) {
    action.error = *error;
    return action;
  }
  Parsed p;
  if (const int error = parseWords(std::get<QList<GcodeWord>>(split), p)) {
    action.error = error;
    return action;
  }
  // A build without mist coolant does not know M7 at all.
  if ((p.coolantOn & 1) && !takesM7_) {
    action.error = grbl_error::unsupportedCommand;
    return action;
  }
  // Clears the action, so a refusal carries no dwell, blocks or other half-filled field.
  const auto fail = [&](int code) {
    action = GcodeAction{};
    action.error = code;
    return action;
  };

  // Which motion the axis words drive.
  const bool inchesNow = p.units ? *p.units == 20 : inches_;
  const double unit = inchesNow ? kMmPerInch : 1.0;
  Motion motion = motion_;
  if (p.motion) {
    motion = *p.motion == 0   ? Motion::rapid
             : *p.motion == 1 ? Motion::linear
             : *p.motion == 2 ? Motion::cw
             : *p.motion == 3 ? Motion::ccw
                              : Motion::none;
  }
  // With G92 the axis words set the offset, so they drive no motion.
  const bool axisForMotion = p.hasAxis() && !p.g92;
  if (p.g92 && !p.hasAxis()) return fail(grbl_error::noAxisWords);
  if (p.g92 && p.motion) return fail(grbl_error::modalGroupViolation);
  const bool moving = axisForMotion && motion != Motion::none;
  if (axisForMotion && motion == Motion::none) return fail(grbl_error::unusedWords);
  if (p.motion && (motion == Motion::cw || motion == Motion::ccw) && !p.hasAxis()) {
    return fail(grbl_error::noAxisWords);
  }
  const bool arc = moving && (motion == Motion::cw || motion == Motion::ccw);
  // G53 may only accompany a G0 or G1 move.
  if (p.g53 && moving && motion != Motion::rapid && motion != Motion::linear) return fail(30);

  // Words that nothing on this line uses.
  if (!arc && (p.has('I') || p.has('J') || p.has('K') || p.has('R'))) return fail(grbl_error::unusedWords);
  if (!p.dwell && p.has('P')) return fail(grbl_error::unusedWords);
  if (p.has('L')) return fail(grbl_error::unusedWords);

  // Values.
  std::optional<double> feed;
  if (const auto f = p.get('F')) {
    if (*f < 0) return fail(grbl_error::negativeValue);
    // Kept in mm/min: F10 under G20 becomes 254.
    feed = *f * unit;
  }
  QList<double> power;
  if (p.has('S')) {
    power = p.values['S'].values;
    for (const double s : power) {
      if (s < 0) return fail(grbl_error::negativeValue);
    }
    // The colon list belongs to one G1 move, one value per equal part of it.
    if (power.size() > 1 && !(moving && motion == Motion::linear))
      return fail(grbl_error::unsupportedCommand);
  }
  if (p.has('T') && p.values['T'].value < 0) return fail(grbl_error::negativeValue);
  if (p.dwell) {
    const auto dwell = p.get('P');
    if (!dwell) return fail(grbl_error::valueWordMissing);
    if (*dwell < 0) return fail(grbl_error::negativeValue);
    action.dwellSeconds = *dwell;
    action.sync = true;
  }
  // Without an F on the line the modal feed applies; G0 needs none.
  const double feedNow = feed.value_or(feed_);
  if (moving && motion != Motion::rapid && feedNow <= 0) return fail(grbl_error::undefinedFeedRate);
  // Arcs are supported only in the XY plane, taken from this line or from the modal state.
  if (arc && (p.plane.value_or(plane_) != 17)) return fail(grbl_error::unsupportedCommand);

  // Target in machine coordinates.
  const bool absoluteNow = p.distance ? *p.distance == 90 : absolute_;
  SimPoint target = position_;
  // Machine coordinate of one axis: an absent word keeps the current value, G53 takes the number
  // as a machine position, G90 adds the G92 offset and G91 adds to the current position. With an X
  // offset of 20, G90 X5 gives 25 while G53 X5 gives 5.
  const auto axis = [&](char letter, double current, double offset) {
    const auto v = p.get(letter);
    if (!v) return current;
    if (p.g53) return *v * unit;
    return absoluteNow ? *v * unit + offset : current + *v * unit;
  };
  if (moving) {
    target.x = axis('X', position_.x, g92_.x);
    target.y = axis('Y', position_.y, g92_.y);
    target.z = axis('Z', position_.z, g92_.z);
  }

  // The last colon value becomes the modal speed, so S100:200:300 leaves 300; without S every
  // block still gets the current speed as its one power value.
  const double speedNow = power.isEmpty() ? speed_ : power.back();
  if (power.isEmpty()) power = {speed_};

  // Motion blocks, built before any state changes so that a bad arc leaves the state alone.
  const SpindleMode spindleNow = p.spindle.value_or(spindle_);
  if (moving) {
    if (arc) {
      const int error = appendArc(action, target, motion == Motion::cw, p.get('I'), p.get('J'), p.get('R'),
                                  feedNow, spindleNow, power, unit);
      if (error) return fail(error);
    } else {
      MotionBlock block;
      block.kind = motion == Motion::rapid ? MotionBlock::Kind::rapid : MotionBlock::Kind::feed;
      block.target = target;
      block.feed = feedNow;
      block.spindle = spindleNow;
      block.power = power;
      action.blocks.push_back(block);
    }
    // Every block carries the end of its source line, which the executor reports back so the job
    // runner can mark lines done.
    for (auto& block : action.blocks) block.sourceEnd = sourceEnd;
    // Blocks up to the first target outside the travel are kept; softLimitHit then makes
    // GrblMachine raise the soft-limit alarm once they are queued.
    if (settings_.softLimits()) {
      for (std::size_t i = 0; i < action.blocks.size(); ++i) {
        if (outsideTravel(action.blocks[i].target)) {
          action.blocks.resize(i);
          action.softLimitHit = true;
          break;
        }
      }
    }
    position_ = target;
  }

  // Everything is valid; apply the modal state in GRBL's order of execution.
  if (feed) feed_ = *feed;
  const bool speedChanged = speedNow != speed_;
  speed_ = speedNow;
  if (p.spindle && *p.spindle != spindle_) {
    spindle_ = *p.spindle;
    action.sync = true;
    action.spindle = spindle_;
    action.spindleSpeed = speed_;
  } else if (speedChanged && spindle_ != SpindleMode::off && !settings_.laserMode()) {
    action.sync = true;
    action.spindle = spindle_;
    action.spindleSpeed = speed_;
  }
  // M9 clears both bits, while M7 and M8 only add to the bits already on.
  const int coolant = p.coolantOff ? 0 : (coolant_ | p.coolantOn);
  if (coolant != coolant_) {
    coolant_ = coolant;
    action.sync = true;
    action.coolant = coolant_;
  }
  if (p.plane) plane_ = *p.plane;
  if (p.units) inches_ = *p.units == 20;
  if (p.distance) absolute_ = *p.distance == 90;
  if (p.wcs) wcs_ = *p.wcs;
  // The offset is the machine position minus the given work value: at machine X 30, G92 X10 sets
  // 20. Axes without a word keep their old offset.
  if (p.g92) {
    const auto offset = [&](char letter, double machine, double old) {
      const auto v = p.get(letter);
      return v ? machine - *v * unit : old;
    };
    g92_ = {offset('X', position_.x, g92_.x), offset('Y', position_.y, g92_.y),
            offset('Z', position_.z, g92_.z)};
  }
  if (p.g92Clear) g92_ = {};
  if (p.motion) motion_ = motion;

  // M1 is accepted and does nothing; M0 pauses once the planner empties.
  if (p.stop) {
    if (*p.stop == 0) {
      action.pause = true;
      action.sync = true;
    } else if (*p.stop == 2 || *p.stop == 30) {
      action.programEnd = true;
      action.sync = true;
      // Program end restores motion G1, plane, distance mode, work system, spindle and coolant,
      // but keeps feed, speed, units and the G92 offset.
      motion_ = Motion::linear;
      plane_ = 17;
      absolute_ = true;
      wcs_ = 54;
      spindle_ = SpindleMode::off;
      coolant_ = 0;
      action.spindle = SpindleMode::off;
      action.spindleSpeed = speed_;
      action.coolant = 0;
    }
  }
  return action;
}

int GcodeInterpreter::appendArc(GcodeAction& action, const SimPoint& target, bool clockwise,
                                std::optional<double> i, std::optional<double> j, std::optional<double> r,
                                double feed, SpindleMode spindle, const QList<double>& power,
                                double unit) const {
  double offsetX = 0;
  double offsetY = 0;
  double radius = 0;
  const double dx = target.x - position_.x;
  const double dy = target.y - position_.y;
  if (r) {
    radius = *r * unit;
    if (dx == 0 && dy == 0) return grbl_error::invalidTarget;
    // R format: h places the centre on the perpendicular bisector of the chord. From (0,0) to
    // (10,0) with R10, h is -sqrt(300)/10, about -1.732, and the centre falls at (5,-8.66);
    // clockwise, that is the short way over the top. A negative R flips h and takes the long way.
    double h = 4.0 * radius * radius - dx * dx - dy * dy;
    if (h < 0) return grbl_error::arcRadiusError;
    h = -std::sqrt(h) / std::hypot(dx, dy);
    if (!clockwise) h = -h;
    if (radius < 0) {
      h = -h;
      radius = -radius;
    }
    offsetX = 0.5 * (dx - dy * h);
    offsetY = 0.5 * (dy + dx * h);
  } else {
    if (!i && !j) return grbl_error::noOffsetsInPlane;
    offsetX = i.value_or(0) * unit;
    offsetY = j.value_or(0) * unit;
    radius = std::hypot(offsetX, offsetY);
    const double endRadius = std::hypot(dx - offsetX, dy - offsetY);
    const double delta = std::fabs(endRadius - radius);
    // The end must lie on the start circle within 0.005 mm, or within both 0.5 mm and 0.1% of the
    // radius: with radius 10, up to 0.01 mm is accepted.
    if (delta > 0.005 && (delta > 0.5 || delta > 0.001 * radius)) return grbl_error::invalidTarget;
  }
  const double cx = position_.x + offsetX;
  const double cy = position_.y + offsetY;
  const double r0x = -offsetX;
  const double r0y = -offsetY;
  const double r1x = target.x - cx;
  const double r1y = target.y - cy;
  // Signed angle from the start radius to the end radius, in (-π, π]; it is pushed by a full turn
  // into the direction the arc runs.
  double travel = std::atan2(r0x * r1y - r0y * r1x, r0x * r1x + r0y * r1y);
  if (clockwise) {
    if (travel >= -kArcAngularEpsilon) travel -= 2 * M_PI;
  } else if (travel <= kArcAngularEpsilon) {
    travel += 2 * M_PI;
  }
  const double tolerance = std::max(settings_.arcTolerance(), 1e-6);
  // chord is half the length of a segment whose sagitta equals the tolerance. Radius 10 with
  // tolerance 0.002 gives about 0.2, so a quarter circle, 7.85 long at half its length, makes 39
  // segments.
  const double chord = std::sqrt(std::max(tolerance * (2 * radius - tolerance), 1e-12));
  const auto segments = static_cast<long>(std::floor(std::fabs(0.5 * travel * radius) / chord));
  const double startAngle = std::atan2(r0y, r0x);
  MotionBlock block;
  block.kind = MotionBlock::Kind::feed;
  block.feed = feed;
  block.spindle = spindle;
  // Colon lists never reach an arc, so the power here is a single value.
  block.power = {power.back()};
  // Intermediate points lie on the circle, with Z moved in equal steps; with fewer than two
  // segments only the end block is queued.
  for (long k = 1; k < segments; ++k) {
    const double a = startAngle + travel * static_cast<double>(k) / static_cast<double>(segments);
    block.target = {
        cx + radius * std::cos(a), cy + radius * std::sin(a),
        position_.z + (target.z - position_.z) * static_cast<double>(k) / static_cast<double>(segments)};
    action.blocks.push_back(block);
  }
  // The last block goes exactly to the target rather than to a computed point.
  block.target = target;
  action.blocks.push_back(block);
  return 0;
}

GcodeAction GcodeInterpreter::jog(const QByteArray& cleanJog) {
  GcodeAction action;
  const auto split = splitGcodeWords(cleanJog);
  if (const int* error = std::get_if<int>(&split)) {
    action.error = *error;
    return action;
  }
  Parsed p;
  if (const int error = parseWords(std::get<QList<GcodeWord>>(split), p)) {
    action.error = error;
    return action;
  }
  // Jogs refuse motion, plane, coordinate-system, dwell, offset, stop, spindle and coolant words.
  // G20/G21, G90/G91 and G53 pass and apply to this jog only, since nothing here stores them.
  if (p.motion || p.plane || p.wcs || p.dwell || p.g92 || p.g92Clear || p.stop || p.spindle || p.coolantOn ||
      p.coolantOff) {
    action.error = grbl_error::invalidJogCommand;
    return action;
  }
  for (const auto& [letter, word] : p.values) {
    if (!QByteArrayView("XYZFN").contains(letter)) {
      action.error = grbl_error::invalidJogCommand;
      return action;
    }
  }
  if (!p.has('F')) {
    action.error = grbl_error::undefinedFeedRate;
    return action;
  }
  if (!p.hasAxis()) {
    action.error = grbl_error::noAxisWords;
    return action;
  }
  const double unit = (p.units ? *p.units == 20 : inches_) ? kMmPerInch : 1.0;
  const bool absolute = p.distance ? *p.distance == 90 : absolute_;
  const auto axis = [&](char letter, double current, double offset) {
    const auto v = p.get(letter);
    if (!v) return current;
    if (p.g53) return *v * unit;
    return absolute ? *v * unit + offset : current + *v * unit;
  };
  const SimPoint target{axis('X', position_.x, g92_.x), axis('Y', position_.y, g92_.y),
                        axis('Z', position_.z, g92_.z)};
  const double feed = *p.get('F') * unit;
  if (feed <= 0) {
    action.error = grbl_error::undefinedFeedRate;
    return action;
  }
  // A jog outside the travel is refused as a whole with an error, not cut short with an alarm.
  if (settings_.softLimits() && outsideTravel(target)) {
    action.error = grbl_error::travelExceeded;
    return action;
  }
  MotionBlock block;
  block.kind = MotionBlock::Kind::jog;
  block.target = target;
  block.feed = feed;
  block.spindle = spindle_;
  block.power = {speed_};
  action.blocks.push_back(block);
  position_ = target;
  return action;
}

// F is always in mm/min, and G94 and T0 are fixed, since no other feed mode or tool is tracked; M7
// and M8 may both appear.
QByteArray GcodeInterpreter::parserStateReport() const {
  const char* motion = motion_ == Motion::rapid    ? "G0"
                       : motion_ == Motion::linear ? "G1"
                       : motion_ == Motion::cw     ? "G2"
                       : motion_ == Motion::ccw    ? "G3"
                                                   : "G80";
  QByteArray text = "[GC:";
  text += motion;
  text += " G" + QByteArray::number(wcs_) + " G" + QByteArray::number(plane_) + (inches_ ? " G20" : " G21") +
          (absolute_ ? " G90" : " G91") + " G94 ";
  text += spindle_ == SpindleMode::constant ? "M3" : spindle_ == SpindleMode::dynamic ? "M4" : "M5";
  if (coolant_ & 1) text += " M7";
  if (coolant_ & 2) text += " M8";
  if (coolant_ == 0) text += " M9";
  text += " T0 F" + QByteArray::number(feed_, 'g', 10) + " S" + QByteArray::number(speed_, 'g', 10) + "]";
  return text;
}

}  // namespace orbel::sim
