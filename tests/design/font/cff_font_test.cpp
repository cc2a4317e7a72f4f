#include "design/font/cff_font.h"

#include <gtest/gtest.h>

#include "design/font/cff_dict.h"
#include "design/font/font_builder.h"
#include "design/font/font_format_error.h"
#include "design/geometry/point_printer.h"
#include "design/geometry/rect.h"

namespace orbel {
namespace {

using test::CffDefinition;
using test::charstring;
using test::Op;
using Pts = std::vector<Point>;

constexpr Op rmoveto{21}, hmoveto{22}, rlineto{5}, hlineto{6}, vlineto{7}, rrcurveto{8}, endchar{14},
    hstem{1}, hintmask{19}, callsubr{10}, callgsubr{29}, ret{11}, flex{1235}, add{1210}, div{1212}, mul{1224},
    ifelse{1222}, dup{1227}, exch{1228};

std::vector<Polyline> glyphs(const CffDefinition& def, uint32_t id = 0, double tolerance = 0.5) {
  const CffFont font(test::cffTable(def), 0);
  return font.glyphPolylines(id, tolerance);
}

std::vector<Polyline> run(const QByteArray& code, double tolerance = 0.5) {
  return glyphs({{code}, {}, {}}, 0, tolerance);
}

TEST(CffFontTest, MovesAndLinesMakeClosedContours) {
  const std::vector<Polyline> out =
      run(charstring({100, 200, rmoveto, 50, 0, rlineto, 0, 50, rlineto, endchar}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].closed);
  EXPECT_EQ(out[0].points, (Pts{{100, 200}, {150, 200}, {150, 250}}));

  // Alternating h/v lines; a second moveto closes the first contour.
  const std::vector<Polyline> two =
      run(charstring({0, 0, rmoveto, 10, 20, 30, hlineto, 5, 5, rmoveto, 7, vlineto, endchar}));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].points, (Pts{{0, 0}, {10, 0}, {10, 20}, {40, 20}}));
  EXPECT_EQ(two[1].points, (Pts{{45, 25}, {45, 32}}));
}

TEST(CffFontTest, TheWidthIsDroppedFromTheFirstStackClearingOperator) {
  struct Row {
    const char* name;
    QByteArray code;
    Point start;
  };
  const std::vector<Row> rows = {
      {"rmoveto with three", charstring({500, 10, 20, rmoveto, 5, 0, rlineto, endchar}), {10, 20}},
      {"hmoveto with two", charstring({500, 30, hmoveto, 5, 0, rlineto, endchar}), {30, 0}},
      {"rmoveto with two", charstring({10, 20, rmoveto, 5, 0, rlineto, endchar}), {10, 20}},
      {"hstem with odd count",
       charstring({500, 0, 10, hstem, 1, 2, rmoveto, 5, 0, rlineto, endchar}),
       {1, 2}},
      {"only the first operator",
       charstring({4, 4, rmoveto, 5, 0, rlineto, 1, 2, 3, rmoveto, 0, 1, rlineto, endchar}),
       {4, 4}},
  };
  for (const Row& r : rows) {
    const std::vector<Polyline> out = run(r.code);
    ASSERT_FALSE(out.empty()) << r.name;
    EXPECT_EQ(out[0].points.front(), r.start) << r.name;
  }
}

TEST(CffFontTest, HintMaskSkipsOneByteForThreeStems) {
  // Two hstem pairs, then one implied vstem pair before hintmask: 3 stems, 1 mask byte. The mask
  // byte 0xFF would otherwise start a 5-byte number and swallow the moveto.
  QByteArray code = charstring({0, 10, 20, 10, hstem, 0, 10, hintmask});
  code.append(char(0xFF));
  code += charstring({10, 10, rmoveto, 5, 0, rlineto, hintmask});
  code.append(char(0xFF));
  code += charstring({0, 5, rlineto, endchar});
  const std::vector<Polyline> out = run(code);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].points, (Pts{{10, 10}, {15, 10}, {15, 15}}));
}

TEST(CffFontTest, CurvesFlexAndArithmetic) {
  // One cubic, flattened within the tolerance; the end point is exact.
  const std::vector<Polyline> curve =
      run(charstring({0, 0, rmoveto, 0, 100, 100, 0, 0, -100, rrcurveto, endchar}), 1);
  ASSERT_EQ(curve.size(), 1u);
  EXPECT_EQ(curve[0].points.back(), (Point{100, 0}));
  EXPECT_GT(curve[0].points.size(), 5u);

  // flex: two curves; the current point moves by the sum of the twelve deltas.
  const std::vector<Polyline> flexed = run(charstring(
      {0, 0, rmoveto, 10, 1, 10, 2, 10, 3, 10, -3, 10, -2, 10, -1, 50, flex, 0, 7, rlineto, endchar}));
  ASSERT_EQ(flexed.size(), 1u);
  EXPECT_EQ(flexed[0].points.back(), (Point{60, 7}));
  EXPECT_EQ(flexed[0].points[flexed[0].points.size() - 2], (Point{60, 0}));

  // 3 + 4 = 7, 7 * 2 = 14; ifelse picks 14 since 1 <= 2; dup and exch.
  const std::vector<Polyline> math = run(charstring(
      {0, 0, rmoveto, 3, 4, add, 2, mul, 99, 1, 2, ifelse, 5, exch, rlineto, 1, dup, rlineto, endchar}));
  ASSERT_EQ(math.size(), 1u);
  EXPECT_EQ(math[0].points, (Pts{{0, 0}, {5, 14}, {6, 15}}));
}

TEST(CffFontTest, RealNumbersInDicts) {
  const uint8_t bytes[] = {0x1E, 0xE2, 0xA2, 0x5F, 17, 0x1E, 0x1C, 0x3F, 18};
  const CffDict dict = CffDict::parse(bytes);
  EXPECT_EQ(dict.operands(17), std::vector<double>{-2.25});
  EXPECT_EQ(dict.operands(18), std::vector<double>{1e-3});
  EXPECT_TRUE(dict.operands(19).empty());
}

TEST(CffFontTest, SubroutineBiasAndCalls) {
  EXPECT_EQ(CffIndex::bias(0), 107);
  EXPECT_EQ(CffIndex::bias(1239), 107);
  EXPECT_EQ(CffIndex::bias(1240), 1131);
  EXPECT_EQ(CffIndex::bias(33899), 1131);
  EXPECT_EQ(CffIndex::bias(33900), 32768);

  // 1240 local subroutines: number -1131 + 5 is subroutine 5.
  CffDefinition def{{charstring({0, 0, rmoveto, -1126, callsubr, 0, 9, callgsubr, endchar})}, {}, {}};
  def.globalSubrs = {charstring({0, 3, rlineto, ret})};
  def.localSubrs.assign(1240, charstring({1, 0, rlineto, ret}));
  def.localSubrs[5] = charstring({5, 0, rlineto, ret});
  def.charStrings[0] = charstring({0, 0, rmoveto, -1126, callsubr, -107, callgsubr, 400, callsubr, endchar});
  const std::vector<Polyline> out = glyphs(def);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].points, (Pts{{0, 0}, {5, 0}, {5, 3}}));  // 400 lies beyond the 1240 subroutines: nothing
}

TEST(CffFontTest, NestingStopsAtDepth32AndTheLevelsAboveGoOn) {
  // Subroutine k draws a step right, calls k + 1, then a step up. The glyph is level 1, so
  // subroutine 30 runs at level 32 and its call of 31 (level 33) is not run.
  CffDefinition def{{charstring({0, 0, rmoveto, -107, callsubr, endchar})}, {}, {}};
  for (int k = 0; k < 40; ++k)
    def.localSubrs.push_back(charstring({1, 0, rlineto, k + 1 - 107, callsubr, 0, 1, rlineto, ret}));
  const std::vector<Polyline> out = glyphs(def);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].points.size(), 1u + 31 + 31);
  EXPECT_EQ(Rect::around(out[0].points), (Rect{0, 0, 31, 31}));
  EXPECT_EQ(out[0].points.back(), (Point{31, 31}));
}

TEST(CffFontTest, CidKeyedFontPicksLocalSubroutinesThroughFdSelect) {
  CffDefinition def;
  def.cid = true;
  for (int g = 0; g < 20; ++g)
    def.charStrings.push_back(charstring({0, 0, rmoveto, -107, callsubr, endchar}));
  def.fdLocalSubrs = {{charstring({0, 10, rlineto, 10, 0, rlineto, ret})},   // FD 0: up then right
                       {charstring({10, 0, rlineto, 0, 10, rlineto, ret})}};  // FD 1: right then up
  // Format 3: glyphs 0..9 → FD 1, 10.. → FD 0 (to the glyph count; the sentinel is not read).
  def.fdSelect = test::Bytes().u8(3).u16(2).u16(0).u8(1).u16(10).u8(0).u16(20).data();
  const CffFont font(test::cffTable(def), 0);
  EXPECT_TRUE(font.isCidKeyed());
  EXPECT_EQ(font.glyphCount(), 20u);
  for (uint32_t g : {0u, 9u})
    EXPECT_EQ(font.glyphPolylines(g, 1).at(0).points, (Pts{{0, 0}, {10, 0}, {10, 10}}));
  for (uint32_t g : {10u, 19u})
    EXPECT_EQ(font.glyphPolylines(g, 1).at(0).points, (Pts{{0, 0}, {0, 10}, {10, 10}}));

  // Format 0: one byte per glyph.
  def.fdSelect = test::Bytes().u8(0).data();
  for (int g = 0; g < 20; ++g) def.fdSelect.append(char(g % 2));
  const CffFont byGlyph(test::cffTable(def), 0);
  EXPECT_EQ(byGlyph.glyphPolylines(3, 1).at(0).points, (Pts{{0, 0}, {10, 0}, {10, 10}}));
  EXPECT_EQ(byGlyph.glyphPolylines(4, 1).at(0).points, (Pts{{0, 0}, {0, 10}, {10, 10}}));
}

TEST(CffFontTest, MalformedCharstringsGiveBlankGlyphs) {
  const std::vector<QByteArray> bad = {
      charstring({0, 0, rmoveto, 1, 2, 3, rrcurveto, endchar}),  // too few operands for a curve
      charstring({rmoveto}),                                     // moveto without operands
      QByteArray("\x1c\x01", 2),                                 // operand cut short
      QByteArray("\x0c", 1),                                     // escape at the very end
      charstring({0, 0, rmoveto, 10, 10, rlineto, 5, 0, callsubr}).append(char(0xFF)),  // cut 16.16
      charstring({0, 0, rmoveto, 1, 0, div, 0, rlineto, endchar}),                      // infinite point
  };
  for (const QByteArray& code : bad) EXPECT_TRUE(run(code).empty()) << code.toHex().constData();

  const CffFont font(
      test::cffTable({{charstring({0, 0, rmoveto, 1, 1, rlineto, endchar}), QByteArray()}, {}, {}}), 0);
  EXPECT_TRUE(font.glyphPolylines(1, 1).empty());  // empty charstring
  EXPECT_TRUE(font.glyphPolylines(2, 1).empty());  // no such glyph
  EXPECT_FALSE(font.glyphPolylines(0, 1).empty());

  EXPECT_THROW(CffFont(QByteArray("\x01\x00\x04"), 0), FontFormatError);
  EXPECT_THROW(CffFont(test::cffTable({{charstring({endchar})}, {}, {}}).left(12), 0), FontFormatError);
}

TEST(CffFontTest, ExponentialSubroutineFanOutEndsQuickly) {
  // Each subroutine calls the next one eight times: 8^31 calls if nothing stopped it.
  CffDefinition def{{charstring({0, 0, rmoveto, -107, callsubr, endchar})}, {}, {}};
  for (int k = 0; k < 40; ++k) {
    const double next = k + 1 - 107;
    def.localSubrs.push_back(
        charstring({1,        1,    rlineto,  next, callsubr, next, callsubr, next, callsubr, next,
                    callsubr, next, callsubr, next, callsubr, next, callsubr, next, callsubr, ret}));
  }
  EXPECT_TRUE(glyphs(def).empty());  // the work limit ends it as a blank glyph
}

}  // namespace
}  // namespace orbel
