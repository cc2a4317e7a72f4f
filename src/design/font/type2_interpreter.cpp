/*
 * Executes a Type 2 charstring as a stack machine. Operands are pushed onto stack_, and each
 * operator consumes them to move the pen point p_ by relative deltas. The pen builds the open
 * contour in current_ and pushes finished ones onto contours_, with curves flattened by CubicSeg
 * at the constructor's tolerance. Subroutine calls recurse into execute with a depth count, and
 * the returned Flow tells the caller whether a subroutine merely returned or the whole glyph
 * ended. Operator and point counters span the whole run, so the limits also cover nested calls; a
 * malformed charstring throws FontFormatError.
 */
#include "design/font/type2_interpreter.h"

#include <cmath>

#include "design/font/cff_font.h"
#include "design/font/font_format_error.h"
#include "design/geometry/cubic_seg.h"

namespace orbel {

namespace {

// Single-byte operator codes. Code 12 prefixes a second byte handled by escape, code 28 introduces
// a 16-bit integer, and bytes 32 and up are operands.
enum Op : uint8_t {
  hstem = 1,
  vstem = 3,
  vmoveto = 4,
  rlineto = 5,
  hlineto = 6,
  vlineto = 7,
  rrcurveto = 8,
  callsubr = 10,
  ret = 11,
  escapeOp = 12,
  endchar = 14,
  hstemhm = 18,
  hintmask = 19,
  cntrmask = 20,
  rmoveto = 21,
  hmoveto = 22,
  vstemhm = 23,
  rcurveline = 24,
  rlinecurve = 25,
  vvcurveto = 26,
  hhcurveto = 27,
  shortint = 28,
  callgsubr = 29,
  vhcurveto = 30,
  hvcurveto = 31,
};

[[noreturn]] void fail(const char* what) {
  throw FontFormatError(what);
}

}  // namespace

Type2Interpreter::Type2Interpreter(const CffFont& font, const CffIndex* localSubrs, double tolerance)
    : font_(font),
      localSubrs_(localSubrs),
      tolerance_(std::isfinite(tolerance) && tolerance > 0 ? tolerance : 0.5) {}

std::vector<Polyline> Type2Interpreter::run(std::pair<uint64_t, uint64_t> charstring) {
  const auto [begin, end] = charstring;
  execute({font_.bytes().at(begin, end - begin), static_cast<size_t>(end - begin)}, 1);
  // Keeps the last contour when the charstring stops without endchar.
  closeContour();
  return std::move(contours_);
}

double Type2Interpreter::pop() {
  if (stack_.empty()) fail("charstring stack underflow");
  const double v = stack_.back();
  stack_.pop_back();
  return v;
}

void Type2Interpreter::countPoints(size_t added) {
  points_ += static_cast<int64_t>(added);
  if (points_ > kMaxPoints) fail("charstring draws too many points");
}

// The first hint, moveto or endchar operator may carry an extra leading width operand. It is there
// when the stack's parity differs from the operator's usual count. For example, rmoveto takes 2,
// so with 3 operands (odd, extraWhenOdd true) the first is dropped; hmoveto takes 1, so with 2
// operands (even, extraWhenOdd false) the first is dropped. The check runs once per glyph.
void Type2Interpreter::takeWidth(bool extraWhenOdd) {
  if (widthTaken_) return;
  widthTaken_ = true;
  const bool odd = stack_.size() % 2 == 1;
  if (!stack_.empty() && odd == extraWhenOdd) stack_.erase(stack_.begin());
}

void Type2Interpreter::closeContour() {
  // A contour of a single point, such as a moveto with nothing drawn after it, is discarded; every
  // kept contour is marked closed.
  if (current_ && current_->size() >= 2) contours_.push_back(Polyline{std::move(*current_), true});
  current_.reset();
}

// Charstring arithmetic can overflow or divide by zero; such a point would poison every later
// computation (bounds, G-code), so the glyph is refused instead.
Point Type2Interpreter::checked(Point p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) fail("charstring point is not a finite number");
  return p;
}

void Type2Interpreter::moveTo(Point delta) {
  closeContour();
  p_ = checked(p_ + delta);
  current_.emplace(std::vector<Point>{p_});
  countPoints(1);
}

void Type2Interpreter::lineTo(Point delta) {
  // A drawing operator before any moveto starts a contour at the current pen point.
  if (!current_) current_.emplace(std::vector<Point>{p_});
  p_ = checked(p_ + delta);
  current_->push_back(p_);
  countPoints(1);
}

void Type2Interpreter::curveTo(double a, double b, double c, double d, double e, double f) {
  if (!current_) current_.emplace(std::vector<Point>{p_});
  const Point c1 = checked(p_ + Point{a, b});
  const Point c2 = checked(c1 + Point{c, d});
  const Point to = checked(c2 + Point{e, f});
  const size_t before = current_->size();
  // The flattened points are appended after the start point, and only the added ones count toward
  // kMaxPoints.
  CubicSeg{c1, c2, to}.flattenInto(*current_, p_, tolerance_, 1.0);
  countPoints(current_->size() - before);
  p_ = to;
}

void Type2Interpreter::callSubr(const CffIndex* index, int depth, Flow& flow) {
  const double number = pop();
  if (!index) return;
  // Subroutine numbers are stored biased: the operand plus CffIndex::bias(count) gives the index.
  // A non-finite, out-of-range or too-deep call is skipped without failing, and its operand stays
  // popped.
  const double i = number + CffIndex::bias(index->count());
  if (!std::isfinite(i) || i < 0 || i >= index->count()) return;
  if (depth + 1 > kMaxDepth) return;
  const std::span<const uint8_t> code = index->object(font_.bytes(), static_cast<uint32_t>(i));
  // Only an endchar inside the subroutine propagates upward; a ret just lets the caller continue.
  if (execute(code, depth + 1) == Flow::ended) flow = Flow::ended;
}

Type2Interpreter::Flow Type2Interpreter::execute(std::span<const uint8_t> code, int depth) {
  size_t pos = 0;
  auto need = [&](size_t n) {
    if (pos + n > code.size()) fail("charstring ends inside an operand");
  };
  auto s = [this](size_t i) { return stack_[i]; };
  while (pos < code.size()) {
    // Counts every token at all subroutine levels, so fan-out through subroutines stays bounded
    // too.
    if (++operators_ > kMaxOperators) fail("charstring runs too long");
    const uint8_t b0 = code[pos++];
    // Operand encodings: 32–246 give -107..107; 247–250 plus one byte give 108..1131 (247,0 → 108;
    // 250,255 → 1131); 251–254 give -108..-1131; 255 gives a 16.16 fixed number.
    if (b0 >= 32) {
      if (b0 <= 246) {
        stack_.push_back(b0 - 139);
      } else if (b0 <= 250) {
        need(1);
        stack_.push_back((b0 - 247) * 256 + code[pos++] + 108);
      } else if (b0 <= 254) {
        need(1);
        stack_.push_back(-(b0 - 251) * 256 - code[pos++] - 108);
      } else {
        need(4);
        const uint32_t v = (uint32_t(code[pos]) << 24) | (uint32_t(code[pos + 1]) << 16) |
                           (uint32_t(code[pos + 2]) << 8) | uint32_t(code[pos + 3]);
        pos += 4;
        // A signed 32-bit value over 65536: bytes 00 01 80 00 give 1.5.
        stack_.push_back(static_cast<int32_t>(v) / 65536.0);
      }
      continue;
    }
    if (b0 == shortint) {
      need(2);
      // A signed big-endian 16-bit value: FF FE gives -2.
      stack_.push_back(static_cast<int16_t>((code[pos] << 8) | code[pos + 1]));
      pos += 2;
      continue;
    }
    // n is read before any width is dropped, so only the operators that never call takeWidth use
    // it.
    const size_t n = stack_.size();
    switch (b0) {
      case hstem:
      case vstem:
      case hstemhm:
      case vstemhm:
        takeWidth(true);
        hintCount_ += static_cast<int>(stack_.size() / 2);
        stack_.clear();
        break;
      case hintmask:
      case cntrmask:
        takeWidth(true);
        // Stems listed right before the first mask are counted once; after that the mask size is
        // fixed. For example, 10 stems give (10+7)/8 = 2 mask bytes to skip.
        if (!maskSeen_) {
          maskSeen_ = true;
          hintCount_ += static_cast<int>(stack_.size() / 2);
          maskBytes_ = (hintCount_ + 7) / 8;
        }
        stack_.clear();
        need(static_cast<size_t>(maskBytes_));
        pos += static_cast<size_t>(maskBytes_);
        break;
      case rmoveto:
        takeWidth(true);
        if (stack_.size() < 2) fail("rmoveto needs two operands");
        moveTo({s(0), s(1)});
        stack_.clear();
        break;
      case hmoveto:
        takeWidth(false);
        if (stack_.empty()) fail("hmoveto needs an operand");
        moveTo({s(0), 0});
        stack_.clear();
        break;
      case vmoveto:
        takeWidth(false);
        if (stack_.empty()) fail("vmoveto needs an operand");
        moveTo({0, s(0)});
        stack_.clear();
        break;
      case rlineto:
        if (n < 2) fail("rlineto needs operands");
        // Operands come in dx,dy pairs; an odd trailing operand is left unused.
        for (size_t i = 0; i + 1 < n; i += 2) lineTo({s(i), s(i + 1)});
        stack_.clear();
        break;
      case hlineto:
      case vlineto: {
        if (n < 1) fail("hlineto/vlineto needs operands");
        bool horizontal = b0 == hlineto;
        // The axes alternate: hlineto 10 20 30 draws right 10, up 20, then right 30.
        for (size_t i = 0; i < n; ++i, horizontal = !horizontal) {
          lineTo(horizontal ? Point{s(i), 0} : Point{0, s(i)});
        }
        stack_.clear();
        break;
      }
      case rrcurveto:
        if (n < 6) fail("rrcurveto needs six operands");
        for (size_t i = 0; i + 6 <= n; i += 6)
          curveTo(s(i), s(i + 1), s(i + 2), s(i + 3), s(i + 4), s(i + 5));
        stack_.clear();
        break;
      case hhcurveto:
      case vvcurveto: {
        // An odd count means a leading extra operand. It is the off-axis start delta of the first
        // curve only: dy1 for hhcurveto, dx1 for vvcurveto. So hhcurveto with 5 operands draws one
        // curve with first = s(0) and the rest taken from s(1).
        size_t i = n % 2;
        const double first = i ? s(0) : 0;
        if (n - i < 4) fail("hhcurveto/vvcurveto needs four operands");
        for (bool once = true; n - i >= 4; i += 4, once = false) {
          const double lead = once ? first : 0;
          if (b0 == hhcurveto) {
            curveTo(s(i), lead, s(i + 1), s(i + 2), s(i + 3), 0);
          } else {
            curveTo(lead, s(i), s(i + 1), s(i + 2), 0, s(i + 3));
          }
        }
        stack_.clear();
        break;
      }
      case hvcurveto:
      case vhcurveto: {
        if (n < 4) fail("hvcurveto/vhcurveto needs four operands");
        bool horizontal = b0 == hvcurveto;
        for (size_t i = 0; n - i >= 4; horizontal = !horizontal) {
          // The curves alternate their starting direction. When exactly five operands remain, the
          // fifth gives the last curve's off-axis end. For example, hvcurveto with 9 operands
          // draws a curve from s(0..3), then one whose end is offset by s(8).
          const bool withLast = n - i == 5;
          const double last = withLast ? s(i + 4) : 0;
          if (horizontal) {
            curveTo(s(i), 0, s(i + 1), s(i + 2), last, s(i + 3));
          } else {
            curveTo(0, s(i), s(i + 1), s(i + 2), s(i + 3), last);
          }
          i += withLast ? 5 : 4;
        }
        stack_.clear();
        break;
      }
      case rcurveline: {
        size_t i = 0;
        // Six operands per curve, then exactly two for the closing line: 8 operands draw one curve
        // and one line.
        while (n - i > 2) {
          if (n - i < 6) fail("rcurveline needs six operands per curve");
          curveTo(s(i), s(i + 1), s(i + 2), s(i + 3), s(i + 4), s(i + 5));
          i += 6;
        }
        if (n - i == 2) {
          lineTo({s(i), s(i + 1)});
        } else if (n < 2) {
          fail("rcurveline needs operands");
        }
        stack_.clear();
        break;
      }
      case rlinecurve: {
        if (n < 6) fail("rlinecurve needs six operands");
        size_t i = 0;
        // Line pairs come first, leaving exactly six operands for the final curve: 10 operands
        // draw two lines and then one curve, while 9 fail.
        for (; n - i > 6; i += 2) {
          if (n - i < 8) fail("rlinecurve operands do not pair up");
          lineTo({s(i), s(i + 1)});
        }
        curveTo(s(i), s(i + 1), s(i + 2), s(i + 3), s(i + 4), s(i + 5));
        stack_.clear();
        break;
      }
      case callsubr:
      case callgsubr: {
        Flow flow = Flow::next;
        // The local subroutine index may be null, in which case callSubr only pops the number;
        // global subroutines come from the font.
        callSubr(b0 == callsubr ? localSubrs_ : &font_.globalSubrs(), depth, flow);
        if (flow == Flow::ended) return flow;
        break;
      }
      case ret:
        // Ends only this subroutine's execute; the stack stays as it is, since subroutines pass
        // operands through it.
        return Flow::returned;
      case endchar:
        // Through Flow::ended this also unwinds every enclosing subroutine level.
        takeWidth(true);
        closeContour();
        stack_.clear();
        return Flow::ended;
      case escapeOp:
        need(1);
        if (escape(code[pos++]) == Flow::ended) return Flow::ended;
        break;
      default:
        // An unknown operator discards its operands, and execution goes on.
        stack_.clear();
        break;
    }
  }
  return Flow::next;
}

// Arithmetic operators with too few operands leave the stack unchanged rather than failing. A
// division by zero gives an infinite or NaN value, which checked() refuses once it reaches a
// point.
Type2Interpreter::Flow Type2Interpreter::escape(uint8_t op) {
  const size_t n = stack_.size();
  auto s = [this](size_t i) { return stack_[i]; };
  switch (op) {
    case 9:  // abs
      if (n >= 1) stack_.back() = std::abs(stack_.back());
      break;
    case 10:  // add
    case 11:  // sub
    case 12:  // div
    case 24:  // mul
      if (n >= 2) {
        const double b = pop();
        const double a = pop();
        stack_.push_back(op == 10 ? a + b : op == 11 ? a - b : op == 12 ? a / b : a * b);
      }
      break;
    case 14:  // neg
      if (n >= 1) stack_.back() = -stack_.back();
      break;
    case 26:  // sqrt
      // The square root of a negative number gives 0.
      if (n >= 1) stack_.back() = stack_.back() < 0 ? 0 : std::sqrt(stack_.back());
      break;
    case 18:  // drop
      if (n >= 1) stack_.pop_back();
      break;
    case 27:  // dup
      if (n >= 1) stack_.push_back(stack_.back());
      break;
    case 28:  // exch
      if (n >= 2) std::swap(stack_[n - 1], stack_[n - 2]);
      break;
    case 23:  // random
      // Always pushes 0, so a glyph that uses random is drawn the same way every time.
      stack_.push_back(0);
      break;
    case 22:  // ifelse
      if (n >= 4) {
        const double d = pop();
        const double c = pop();
        const double b = pop();
        const double a = pop();
        // Pushes a when c <= d, else b: operands 1 2 3 4 give 1.
        stack_.push_back(c <= d ? a : b);
      }
      break;
    case 34:  // hflex
      if (n < 7) break;
      // Two curves that meet at height s(2) and return to the starting height, as the second
      // curve's -s(2) undoes it.
      curveTo(s(0), 0, s(1), s(2), s(3), 0);
      curveTo(s(4), 0, s(5), -s(2), s(6), 0);
      stack_.clear();
      break;
    case 35:  // flex
      if (n < 13) break;
      // Uses 12 of the 13 operands; the last one, the flex depth, is not read.
      curveTo(s(0), s(1), s(2), s(3), s(4), s(5));
      curveTo(s(6), s(7), s(8), s(9), s(10), s(11));
      stack_.clear();
      break;
    case 36:  // hflex1
      if (n < 9) break;
      curveTo(s(0), s(1), s(2), s(3), s(4), 0);
      // The second curve ends at the starting y: its final dy is minus the sum of the other
      // vertical deltas s(1), s(3) and s(7).
      curveTo(s(5), 0, s(6), s(7), s(8), -(s(1) + s(3) + s(7)));
      stack_.clear();
      break;
    case 37: {  // flex1
      if (n < 11) break;
      // The sums of the first five delta pairs choose the dominant axis. The last operand gives
      // the end delta along that axis, and the other axis returns to the start. For example, with
      // sx 100 and sy 10, the second curve ends at dx s(10), dy -10.
      const double sx = s(0) + s(2) + s(4) + s(6) + s(8);
      const double sy = s(1) + s(3) + s(5) + s(7) + s(9);
      curveTo(s(0), s(1), s(2), s(3), s(4), s(5));
      if (std::abs(sx) > std::abs(sy)) {
        curveTo(s(6), s(7), s(8), s(9), s(10), -sy);
      } else {
        curveTo(s(6), s(7), s(8), s(9), -sx, s(10));
      }
      stack_.clear();
      break;
    }
    default:
      stack_.clear();
      break;
  }
  return Flow::next;
}

}  // namespace orbel
