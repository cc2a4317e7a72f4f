#include "design/font/ttf_font.h"

#include <gtest/gtest.h>

#include "design/font/font_builder.h"
#include "design/font/font_format_error.h"
#include "design/font/ttf_contour.h"
#include "design/geometry/point_printer.h"

namespace orbel {
namespace {

using test::Component;
using test::TtPoint;
using Pts = std::vector<Point>;

std::vector<Point> tessellate(const std::vector<TtPoint>& pts, double tolerance) {
  std::vector<Point> points;
  std::unique_ptr<bool[]> on(new bool[pts.size()]);
  for (size_t i = 0; i < pts.size(); ++i) {
    points.push_back({double(pts[i].x), double(pts[i].y)});
    on[i] = pts[i].on;
  }
  GlyphBudget budget;
  return tessellateTtfContour(points, {on.get(), pts.size()}, tolerance, budget);
}

TEST(TtfContourTest, StraightCurvedAndAllOffCurveContours) {
  EXPECT_EQ(tessellate({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1),
            (Pts{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));

  // A, off-curve B, C with |A - 2B + C| / 4 = 40: ceil(sqrt(40)) = 7 steps, 6 inner points + C.
  const Pts curve = tessellate({{0, 0}, {80, 80, false}, {160, 0}}, 1);
  ASSERT_EQ(curve.size(), 8u);
  EXPECT_EQ(curve.front(), (Point{0, 0}));
  EXPECT_EQ(curve.back(), (Point{160, 0}));
  EXPECT_DOUBLE_EQ(curve[1].x, 160.0 / 7);                       // B(1/7).x on a symmetric parabola
  EXPECT_DOUBLE_EQ(curve[1].y, 2 * (6.0 / 7) * (1.0 / 7) * 80);  // 2(1-u)u·By

  // Only off-curve points: the midpoints between them and the points themselves, alternating.
  EXPECT_EQ(tessellate({{0, 0, false}, {10, 0, false}, {10, 10, false}, {0, 10, false}}, 1),
            (Pts{{0, 5}, {0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}}));

  // Starting on an off-curve point; two off-curve points imply an on-curve midpoint; a final
  // curve ends on the start point again.
  const Pts mixed = tessellate({{50, 100, false}, {100, 50}, {50, 0, false}, {0, 0, false}}, 1000);
  EXPECT_EQ(mixed, (Pts{{100, 50}, {25, 0}, {25, 50}, {100, 50}}));
}

// glyph 1: square; glyph 2: triangle; glyph 3: composite of 1 and 2 moved right by 100;
// glyph 4: 1 at half size moved by (10, 20); glyph 5: refers to itself and to 1.
QByteArray compositeFont() {
  const QByteArray square = test::simpleGlyph({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
  const QByteArray triangle = test::simpleGlyph({{{0, 0}, {50, 0}, {0, 50}}});
  return test::trueTypeFont(
      1000,
      {QByteArray(), square, triangle, test::compositeGlyph({{1, 0, 0}, {2, 100, 0, 0, false}}),
       test::compositeGlyph({{1, 10, 20, 0x2000}}), test::compositeGlyph({{5, 0, 0}, {1, 7, 0}})},
      test::cmapTable({{3, 1, test::cmapFormat4({{0x41, 0x45, -0x40, {}}})}}));
}

TEST(TtfFontTest, SimpleAndCompositeGlyphs) {
  const TtfFont font(compositeFont());
  EXPECT_EQ(font.unitsPerEm(), 1000);
  EXPECT_EQ(font.glyphCount(), 6u);
  EXPECT_FALSE(font.hasCffOutlines());
  EXPECT_EQ(font.charToGlyph("C"), 3u);

  const std::vector<Polyline> square = font.getGlyphPolylines(1);
  ASSERT_EQ(square.size(), 1u);
  EXPECT_TRUE(square[0].closed);
  EXPECT_EQ(square[0].points, (Pts{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));

  const std::vector<Polyline> both = font.getGlyphPolylines(3);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].points, square[0].points);
  EXPECT_EQ(both[1].points, (Pts{{100, 0}, {150, 0}, {100, 50}}));  // byte offsets, second component

  const std::vector<Polyline> half = font.getGlyphPolylines(4);
  ASSERT_EQ(half.size(), 1u);
  EXPECT_EQ(half[0].points, (Pts{{10, 20}, {60, 20}, {60, 70}, {10, 70}}));

  // A component that refers back to its own glyph is left out; the rest of the glyph stays.
  const std::vector<Polyline> looped = font.getGlyphPolylines(5);
  ASSERT_EQ(looped.size(), 1u);
  EXPECT_EQ(looped[0].points.front(), (Point{7, 0}));

  for (uint32_t id : {0u, 6u, 1000u}) EXPECT_TRUE(font.getGlyphPolylines(id).empty()) << id;
}

TEST(TtfFontTest, CmapSubtablesAndTheirPreference) {
  const QByteArray empty = test::simpleGlyph({{{0, 0}, {1, 0}, {0, 1}}});
  const std::vector<QByteArray> glyphs(40, empty);
  // (3, 1) format 4 only: delta -29 maps 'A' (0x41) to 36; a glyph array entry of 0 stays 0;
  // 中 through a one-code segment.
  const QByteArray bmpOnly = test::trueTypeFont(
      2048, glyphs,
      test::cmapTable(
          {{3, 1,
            test::cmapFormat4(
                {{0x41, 0x5A, -29, {}}, {0x61, 0x63, 5, {7, 0, 9}}, {0x4E2D, 0x4E2D, 0, {12}}})}}));
  const TtfFont bmp(bmpOnly);
  struct Row {
    char32_t c;
    uint32_t glyph;
  };
  for (const Row& r : std::vector<Row>{{0x41, 36},
                                       {0x5A, 61},
                                       {0x61, 12},
                                       {0x62, 0},
                                       {0x63, 14},
                                       {0x4E2D, 12},
                                       {0x40, 0},
                                       {0x1F600, 0}}) {
    EXPECT_EQ(bmp.cmapLookup(r.c), r.glyph) << std::hex << uint32_t(r.c);
  }
  EXPECT_EQ(bmp.charToGlyph(QStringLiteral("中文")), 12u);
  EXPECT_EQ(bmp.charToGlyph(QString()), 0u);

  // With a (3, 10) format 12 table, it serves every code point; above 0xFFFF only it does.
  const QByteArray full = test::trueTypeFont(
      2048, glyphs,
      test::cmapTable({{0, 3, test::cmapFormat4({{0x41, 0x41, 1, {}}})},
                       {3, 1, test::cmapFormat4({{0x41, 0x41, 2, {}}})},
                       {3, 10, test::cmapFormat12({{0x41, 0x43, 20}, {0x1F600, 0x1F601, 30}})}}));
  const TtfFont both(full);
  EXPECT_EQ(both.cmapLookup(0x41), 20u);
  EXPECT_EQ(both.cmapLookup(0x43), 22u);
  EXPECT_EQ(both.cmapLookup(0x1F601), 31u);
  EXPECT_EQ(both.charToGlyph(QString::fromUcs4(U"\U0001F600")), 30u);
  EXPECT_EQ(both.cmapLookup(0x44), 0u);

  // Only a Unicode-platform record: used for the basic plane, not above it.
  const TtfFont unicode(test::trueTypeFont(
      2048, glyphs, test::cmapTable({{0, 4, test::cmapFormat12({{0x41, 0x41, 5}, {0x1F600, 0x1F600, 6}})}})));
  EXPECT_EQ(unicode.cmapLookup(0x41), 5u);
  EXPECT_EQ(unicode.cmapLookup(0x1F600), 0u);
}

TEST(TtfFontTest, UnsortedCmapSegmentsStillFindTheFirstMatch) {
  const std::vector<QByteArray> glyphs(60, test::simpleGlyph({{{0, 0}, {1, 0}, {0, 1}}}));
  // Out of order and overlapping: a first-match scan, not a binary search, decides.
  const TtfFont font(test::trueTypeFont(
      1000, glyphs,
      test::cmapTable({{3, 10, test::cmapFormat12({{0x50, 0x60, 1}, {0x41, 0x55, 30}, {0x30, 0x39, 40}})}})));
  EXPECT_EQ(font.cmapLookup(0x52), 3u);
  EXPECT_EQ(font.cmapLookup(0x42), 31u);
  EXPECT_EQ(font.cmapLookup(0x31), 41u);
}

TEST(TtfFontTest, CollectionUsesItsFirstFont) {
  const auto first =
      test::trueTypeTables(1000, {QByteArray(), test::simpleGlyph({{{0, 0}, {10, 0}, {0, 10}}})},
                           test::cmapTable({{3, 1, test::cmapFormat4({{0x41, 0x41, -0x40, {}}})}}));
  const auto second =
      test::trueTypeTables(2048, {QByteArray(), test::simpleGlyph({{{0, 0}, {99, 0}, {0, 99}}})},
                           test::cmapTable({{3, 1, test::cmapFormat4({{0x42, 0x42, -0x41, {}}})}}));
  const TtfFont font(test::collection({first, second}));
  EXPECT_EQ(font.unitsPerEm(), 1000);
  EXPECT_EQ(font.cmapLookup(0x41), 1u);
  EXPECT_EQ(font.cmapLookup(0x42), 0u);
  EXPECT_EQ(font.getGlyphPolylines(1).at(0).points, (Pts{{0, 0}, {10, 0}, {0, 10}}));
}

TEST(TtfFontTest, BrokenFilesFailToConstructAndBrokenGlyphsAreBlank) {
  const QByteArray good = compositeFont();
  for (const QByteArray& bad :
       {QByteArray(), QByteArray("not a font at all"), good.left(40), QByteArray("ttcf")}) {
    EXPECT_THROW(TtfFont{bad}, FontFormatError);
  }
  // Zero units per em would make every later scale infinite.
  auto tables = test::trueTypeTables(0, {QByteArray()}, test::cmapTable({}));
  EXPECT_THROW(TtfFont{test::sfnt(tables)}, FontFormatError);

  // A glyph whose point data would run past the end of the file is blank, the others stay.
  const QByteArray square = test::simpleGlyph({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
  const QByteArray runaway = test::Bytes().i16(1).i16(0).i16(0).i16(0).i16(0).u16(65534).u16(0).data();
  const TtfFont font(test::trueTypeFont(1000, {QByteArray(), square, runaway}, test::cmapTable({})));
  EXPECT_EQ(font.getGlyphPolylines(1).size(), 1u);
  EXPECT_TRUE(font.getGlyphPolylines(2).empty());
}

TEST(TtfFontTest, NameTableFamilyAndStyleByLanguage) {
  const QByteArray table = test::nameTable({
      {1, 0, 0, 1, QStringLiteral("Mac name is ignored")},
      {3, 1, 2052, 1, QStringLiteral("微软雅黑")},
      {3, 1, 1033, 1, QStringLiteral("Microsoft YaHei")},
      {3, 1, 1033, 2, QStringLiteral("Bold")},
  });
  struct Row {
    int language;
    QString family;
  };
  for (const Row& r : std::vector<Row>{{2052, QStringLiteral("微软雅黑")},
                                       {1033, QStringLiteral("Microsoft YaHei")},
                                       {1041, QStringLiteral("微软雅黑")}}) {
    const auto info = TtfFont::readNameInfoFromTable(table, r.language);
    ASSERT_TRUE(info) << r.language;
    EXPECT_EQ(info->family, r.family) << r.language;
    EXPECT_EQ(info->style, QStringLiteral("Bold"));
  }

  // The typographic family and subfamily win over the legacy ones; platform 0 has key 0.
  const QByteArray typo = test::nameTable({
      {3, 1, 1033, 1, QStringLiteral("Cantarell Light")},
      {3, 1, 1033, 2, QStringLiteral("Regular")},
      {0, 3, 0, 16, QStringLiteral("Cantarell")},
      {3, 10, 1033, 17, QStringLiteral("Light")},
  });
  EXPECT_EQ(TtfFont::readNameInfoFromTable(typo, 1033), (FontNameInfo{"Cantarell", "Light"}));

  EXPECT_FALSE(TtfFont::readNameInfoFromTable(test::nameTable({{3, 1, 1033, 2, "Bold"}}), 1033));
  EXPECT_FALSE(TtfFont::readNameInfoFromTable(table.left(table.size() - 4), 1033));  // last string cut short
  EXPECT_FALSE(TtfFont::readNameInfoFromTable(QByteArray("\0\0", 2), 1033));
}

}  // namespace
}  // namespace orbel
