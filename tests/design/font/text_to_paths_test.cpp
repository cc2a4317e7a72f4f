#include "design/font/text_to_paths.h"

#include <gtest/gtest.h>

#include "design/font/contour_merge.h"
#include "design/font/font_builder.h"
#include "design/font/ttf_font.h"
#include "design/geometry/curve_tolerance.h"
#include "design/geometry/point_printer.h"
#include "design/geometry/rect.h"

namespace orbel {
namespace {

using test::TtPoint;

// Units per em 1000. A: 600 × 700 box; B: triangle; O: box with a square hole; X: two
// overlapping bars; C: a quadratic arch.
std::shared_ptr<const TtfFont> latinFont() {
  const std::vector<QByteArray> glyphs = {
      QByteArray(),
      test::simpleGlyph({{{0, 0}, {600, 0}, {600, 700}, {0, 700}}}),
      test::simpleGlyph({{{0, 0}, {500, 0}, {0, 700}}}),
      test::simpleGlyph(
          {{{0, 0}, {500, 0}, {500, 500}, {0, 500}}, {{100, 100}, {100, 400}, {400, 400}, {400, 100}}}),
      test::simpleGlyph(
          {{{0, 200}, {500, 200}, {500, 300}, {0, 300}}, {{200, 0}, {300, 0}, {300, 500}, {200, 500}}}),
      test::simpleGlyph({{{0, 0}, {400, 0}, {400, 100, false}, {200, 600, false}, {0, 100, false}}}),
  };
  return std::make_shared<const TtfFont>(
      test::trueTypeFont(1000, glyphs,
                         test::cmapTable({{3, 1,
                                           test::cmapFormat4({{'A', 'B', 1 - 'A', {}},
                                                              {'C', 'C', 5 - 'C', {}},
                                                              {'O', 'O', 3 - 'O', {}},
                                                              {'X', 'X', 4 - 'X', {}}})}})));
}

// A font with only 中 (a 2048-unit square) and one with only 中 drawn as a triangle.
std::shared_ptr<const TtfFont> cjkFont(bool triangle) {
  const QByteArray glyph = triangle ? test::simpleGlyph({{{0, 0}, {1000, 0}, {0, 1000}}})
                                    : test::simpleGlyph({{{0, 0}, {1400, 0}, {1400, 1400}, {0, 1400}}});
  return std::make_shared<const TtfFont>(
      test::trueTypeFont(2048, {QByteArray(), glyph},
                         test::cmapTable({{3, 1, test::cmapFormat4({{0x4E2D, 0x4E2D, 1 - 0x4E2D, {}}})}})));
}

Rect boxOf(const Polyline& p) {
  return Rect::around(p.points);
}
Rect boxOf(const std::vector<Polyline>& lines) {
  std::vector<Point> all;
  for (const Polyline& p : lines) all.insert(all.end(), p.points.begin(), p.points.end());
  return Rect::around(all);
}

TEST(TextToPathsTest, BlanksAndEmptyTextDrawNothing) {
  const auto font = latinFont();
  EXPECT_TRUE(TextToPaths::convert(*font, QString(), 10, 0.05).empty());
  EXPECT_TRUE(TextToPaths::convert(*font, QStringLiteral("   \t \n "), 10, 0.05).empty());
}

TEST(TextToPathsTest, PenAdvancesByOutlineSpaceAndMissingGlyphs) {
  const auto font = latinFont();
  // Size 7 at 1000 units per em: one unit is 0.01 mm; A reaches x = 600, so B starts 6 + 1 mm on.
  struct Row {
    QString text;
    double charSpacing;
    double expectedGap;  // left of B minus left of A, mm
  };
  const std::vector<Row> rows = {
      {QStringLiteral("AB"), 0, 7},
      {QStringLiteral("AB"), 0.5, 7.5},
      {QStringLiteral("A B"), 0, 7 + 0.25 * 7},
      {QStringLiteral("A\tB"), 0.5, 7.5 + 0.25 * 7 + 0.5},
      {QString::fromUcs4(U"A\U0001F600B"), 0, 7 + 0.5 * 7},  // nothing maps the emoji: half a size
      {QString::fromUcs4(U"A\U0001F600B"), 1, 8 + 0.5 * 7 + 1},
  };
  for (const Row& r : rows) {
    TextLayoutOptions options;
    options.charSpacing = r.charSpacing;
    const std::vector<Polyline> out = TextToPaths::convert(*font, r.text, 7, 0.05, options);
    ASSERT_EQ(out.size(), 2u) << r.text.toStdString();
    EXPECT_NEAR(boxOf(out[1]).left - boxOf(out[0]).left, r.expectedGap, 1e-9) << r.text.toStdString();
    EXPECT_NEAR(boxOf(out[0]).height(), 7, 1e-9);  // 700 units = 0.7 em = the size
  }
}

TEST(TextToPathsTest, LineBreaksStartNewLinesBelowAtTheLeft) {
  const auto font = latinFont();
  TextLayoutOptions options;
  options.lineSpacing = 1.5;
  for (const QString& text : {QStringLiteral("A\r\nB"), QStringLiteral("A\n\nB"), QStringLiteral("A\r\rB")}) {
    const std::vector<Polyline> out = TextToPaths::convert(*font, text, 10, 0.05, options);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(boxOf(out[1]).top - boxOf(out[0]).top, -2 * 1.5 * 10, 1e-9);  // two line breaks
    EXPECT_NEAR(boxOf(out[1]).left, boxOf(out[0]).left, 1e-9);
  }
}

TEST(TextToPathsTest, OutlineIsCentredOnTheOrigin) {
  const auto font = latinFont();
  const std::vector<Polyline> out = TextToPaths::convert(*font, QStringLiteral("AB\nOX"), 12, 0.05);
  const Rect box = boxOf(out);
  EXPECT_NEAR(box.center().x, 0, 1e-9);
  EXPECT_NEAR(box.center().y, 0, 1e-9);
  for (const Polyline& p : out) EXPECT_TRUE(p.closed);
}

TEST(TextToPathsTest, GlyphsMissingFromTheFontComeFromFallbacksInOrder) {
  const auto font = latinFont();
  const auto square = cjkFont(false);
  const auto triangle = cjkFont(true);
  const QString text = QStringLiteral("A中");

  EXPECT_EQ(TextToPaths::convert(*font, text, 10, 0.05).size(), 1u);  // no fallback: a blank

  TextLayoutOptions listOnly;
  listOnly.fallbacks = {nullptr, triangle, square};
  std::vector<Polyline> out = TextToPaths::convert(*font, text, 10, 0.05, listOnly);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].points.size(), 3u);  // the first font in the list that maps it

  TextLayoutOptions single = listOnly;
  single.fallback = square;
  out = TextToPaths::convert(*font, text, 10, 0.05, single);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].points.size(), 4u);  // the single fallback goes first
  // Scaled by the fallback's own units per em: 1400 of 2048 units at 0.7 em = 10 mm → 1400/1433.6·10.
  EXPECT_NEAR(boxOf(out[1]).height(), 1400 * 10 / (2048 * 0.7), 1e-9);
}

TEST(TextToPathsTest, ToleranceInMillimetresDecidesCurveDetail) {
  const auto font = latinFont();
  auto points = [&](double size, double tolerance) {
    const std::vector<Polyline> out = TextToPaths::convert(*font, QStringLiteral("C"), size, tolerance);
    return out.empty() ? size_t(0) : out[0].points.size();
  };
  EXPECT_GT(points(50, 0.01), points(50, 0.2));
  EXPECT_GT(points(50, 0.05), points(5, 0.05));  // the same tolerance on a larger glyph
  CurveTolerance::setMm(0.3);
  EXPECT_EQ(points(50, 0), points(50, 0.3));
  EXPECT_EQ(points(50, -1), points(50, 0.3));
  CurveTolerance::setMm(CurveTolerance::kDefaultMm);
}

TEST(ContourMergeTest, OverlapsMergeHolesStaySliversGo) {
  const auto font = latinFont();
  const std::vector<Polyline> bars = ContourMerge::merge(font->getGlyphPolylines(4));
  ASSERT_EQ(bars.size(), 1u);  // the cross as one outline
  EXPECT_EQ(boxOf(bars[0]), (Rect{0, 0, 500, 500}));
  EXPECT_EQ(bars[0].points.size(), 12u);

  const std::vector<Polyline> ring = ContourMerge::merge(font->getGlyphPolylines(3));
  ASSERT_EQ(ring.size(), 2u);  // outer edge and hole

  const std::vector<Polyline> withSliver = {{{{0, 0}, {300, 0}, {300, 100}, {0, 100}}, true},
                                            {{{800, 800}, {801, 800}, {800, 800.5}}, true}};
  const std::vector<Polyline> sliver = ContourMerge::merge(withSliver);
  ASSERT_EQ(sliver.size(), 1u);  // the quarter-unit triangle is dropped
  EXPECT_EQ(boxOf(sliver[0]), (Rect{0, 0, 300, 100}));
}

TEST(ContourMergeTest, NothingToMergeGivesTheInputBack) {
  EXPECT_TRUE(ContourMerge::merge({}).empty());
  const std::vector<Polyline> lines = {{{{0, 0}, {10, 0}}, true}};
  EXPECT_EQ(ContourMerge::merge(lines), lines);  // fewer than 3 points: nothing to union
  const std::vector<Polyline> tiny = {{{{0, 0}, {0.5, 0}, {0, 0.5}}, true}};
  EXPECT_EQ(ContourMerge::merge(tiny), tiny);  // all results below the area limit
  const std::vector<Polyline> wild = {{{{0, 0}, {1e300, 0}, {0, 10}}, true},
                                      {{{0, 0}, {10, 0}, {0, 10}}, true}};
  EXPECT_EQ(ContourMerge::merge(wild), wild);  // beyond the clipping range
}

}  // namespace
}  // namespace orbel
