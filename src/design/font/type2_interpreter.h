#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "design/geometry/point.h"
#include "design/model/polyline.h"

namespace orbel {

class CffFont;
class CffIndex;

// Runs one Type 2 charstring into closed polylines in font units. Hints are parsed only to skip
// their bytes; the advance width is dropped. Throws FontFormatError on a malformed charstring
// (CffFont turns that into a blank glyph).
class Type2Interpreter {
 public:
  static constexpr int kMaxDepth = 32;
  // Work limits per glyph, far above any real glyph, so that hostile subroutine fan-out or
  // absurd curve counts end in bounded time.
  static constexpr int64_t kMaxOperators = 500'000;
  static constexpr int64_t kMaxPoints = 2'000'000;

  // tolerance in font units; 0.5 when it is not a positive finite number.
  Type2Interpreter(const CffFont& font, const CffIndex* localSubrs, double tolerance);

  // The charstring at file positions [first, second).
  std::vector<Polyline> run(std::pair<uint64_t, uint64_t> charstring);

 private:
  enum class Flow { next, returned, ended };

  Flow execute(std::span<const uint8_t> code, int depth);
  Flow escape(uint8_t op);
  void callSubr(const CffIndex* index, int depth, Flow& flow);
  void takeWidth(bool extraWhenOdd);
  void closeContour();
  void moveTo(Point delta);
  void lineTo(Point delta);
  void curveTo(double a, double b, double c, double d, double e, double f);
  double pop();
  static Point checked(Point p);
  void countPoints(size_t added);

  const CffFont& font_;
  const CffIndex* localSubrs_;
  double tolerance_;
  std::vector<double> stack_;
  Point p_;
  std::vector<Polyline> contours_;
  std::optional<std::vector<Point>> current_;
  int hintCount_ = 0;
  int maskBytes_ = 0;
  bool maskSeen_ = false;
  bool widthTaken_ = false;
  int64_t operators_ = 0;
  int64_t points_ = 0;
};

}  // namespace orbel
