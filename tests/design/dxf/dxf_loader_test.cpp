#include "design/dxf/dxf_loader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/logging/app_logger.h"
#include "design/dxf/dxf_text.h"
#include "design/geometry/point_printer.h"
#include "support/test_support.h"

namespace orbel {
namespace {

using test::dxf;
constexpr double kPi = std::numbers::pi;

void expectNear(Point a, Point b, const std::string& where) {
  EXPECT_NEAR(a.x, b.x, 1e-9) << where;
  EXPECT_NEAR(a.y, b.y, 1e-9) << where;
}

void expectSegNear(const PathSeg& got, const PathSeg& want, const std::string& where) {
  ASSERT_EQ(got.index(), want.index()) << where;
  if (const auto* l = std::get_if<LineSeg>(&want)) {
    expectNear(std::get<LineSeg>(got).to, l->to, where);
  } else if (const auto* c = std::get_if<CubicSeg>(&want)) {
    const auto& g = std::get<CubicSeg>(got);
    expectNear(g.c1, c->c1, where);
    expectNear(g.c2, c->c2, where);
    expectNear(g.to, c->to, where);
  } else {
    const auto& w = std::get<EllipticArcSeg>(want);
    const auto& g = std::get<EllipticArcSeg>(got);
    expectNear(g.center, w.center, where);
    EXPECT_NEAR(g.radiusX, w.radiusX, 1e-9) << where;
    EXPECT_NEAR(g.radiusY, w.radiusY, 1e-9) << where;
    EXPECT_NEAR(g.rotation, w.rotation, 1e-9) << where;
    // The same start point may be named by angles a turn apart (−π or π).
    expectNear(g.start(), w.start(), where + " start");
    EXPECT_NEAR(g.sweep, w.sweep, 1e-9) << where;
  }
}

void expectEntitiesNear(const std::vector<DxfEntity>& got, const std::vector<DxfEntity>& want,
                        const std::string& where) {
  ASSERT_EQ(got.size(), want.size()) << where;
  for (size_t i = 0; i < got.size(); ++i) {
    const std::string at = where + " entity " + std::to_string(i);
    EXPECT_EQ(got[i].color, want[i].color) << at;
    EXPECT_EQ(got[i].path.closed(), want[i].path.closed()) << at;
    expectNear(got[i].path.start(), want[i].path.start(), at);
    ASSERT_EQ(got[i].path.segs().size(), want[i].path.segs().size()) << at;
    for (size_t k = 0; k < got[i].path.segs().size(); ++k)
      expectSegNear(got[i].path.segs()[k], want[i].path.segs()[k], at + " seg " + std::to_string(k));
  }
}

EllipticArcSeg circleArc(Point c, double r) {
  return {c, r, r, 0, 0, 2 * kPi};
}

class DxfLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(logs_.isValid());
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logs_.path());
  }
  void TearDown() override { AppLogger::instance().resetForTesting(); }
  QStringList dxfMessages() const {
    QStringList out;
    for (const QString& line : test::readLines(logs_.path() + QStringLiteral("/logs/ruva.log"))) {
      const QString m = test::logMessage(line);
      if (m.startsWith(QStringLiteral("[DXF]"))) out << m;
    }
    return out;
  }

  QTemporaryDir logs_;
};

TEST_F(DxfLoaderTest, ReadsEachCurveEntity) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<DxfEntity> entities;
  };
  const std::vector<Row> rows = {
      {"line",
       dxf({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "9"}, {11, "4"}, {21, "6"}, {62, "1"}}),
       {{VectorPath({1, 2}, {LineSeg{{4, 6}}}), 1}}},
      {"line with defaults and unreadable numbers",
       dxf({{0, "line"}, {10, "abc"}, {20, "nan"}, {11, "1e999"}, {21, "-inf"}, {62, "red"}}),
       {{VectorPath({0, 0}, {LineSeg{{0, 0}}}), 7}}},
      {"circle",
       dxf({{0, "CIRCLE"}, {10, "1"}, {20, "1"}, {40, "5"}, {62, "256"}}),
       {{VectorPath({6, 1}, {circleArc({1, 1}, 5)}, true), 7}}},
      {"arc across zero degrees sweeps forward",
       dxf({{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "2"}, {50, "350"}, {51, "10"}, {62, "0"}}),
       {{VectorPath({2 * std::cos(350 * kPi / 180), 2 * std::sin(350 * kPi / 180)},
                    {EllipticArcSeg{{0, 0}, 2, 2, 0, 350 * kPi / 180, 20 * kPi / 180}}),
         7}}},
      {"ellipse half, turned a quarter",
       dxf({{0, "ELLIPSE"},
            {10, "5"},
            {20, "5"},
            {11, "0"},
            {21, "10"},
            {40, "0.5"},
            {41, "0"},
            {42, "3.14159265358979"}}),
       {{VectorPath({5, 15}, {EllipticArcSeg{{5, 5}, 10, 5, kPi / 2, 0, 3.14159265358979}}), 7}}},
      {"ellipse with ratio above 1 and no sweep is a full circle",
       dxf({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "3"}, {21, "0"}, {40, "1.5"}, {41, "0"}, {42, "0"}}),
       {{VectorPath({3, 0}, {EllipticArcSeg{{0, 0}, 3, 3, 0, 0, 2 * kPi}}, true), 7}}},
      {"ellipse with negative sweep wraps",
       dxf({{0, "ELLIPSE"}, {11, "2"}, {40, "1"}, {41, "1"}, {42, "0.5"}}),
       {{VectorPath({2 * std::cos(1), 2 * std::sin(1)}, {EllipticArcSeg{{0, 0}, 2, 2, 0, 1, 2 * kPi - 0.5}}),
         7}}},
      {"lwpolyline bulge 1 is a half circle below the chord",
       dxf({{0, "LWPOLYLINE"}, {90, "2"}, {70, "0"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "10"}, {20, "0"}}),
       {{VectorPath({0, 0}, {EllipticArcSeg{{5, 0}, 5, 5, 0, kPi, kPi}}), 7}}},
      {"closed lwpolyline square leaves its closing edge to the flag",
       dxf({{0, "LWPOLYLINE"},
            {70, "1"},
            {62, "3"},
            {10, "0"},
            {20, "0"},
            {10, "10"},
            {20, "0"},
            {10, "10"},
            {20, "10"},
            {10, "0"},
            {20, "10"}}),
       {{VectorPath({0, 0}, {LineSeg{{10, 0}}, LineSeg{{10, 10}}, LineSeg{{0, 10}}}, true), 3}}},
      {"closed lwpolyline with a bulged closing edge",
       dxf({{0, "LWPOLYLINE"}, {70, "129"}, {10, "0"}, {20, "0"}, {10, "10"}, {20, "0"}, {42, "-1"}}),
       {{VectorPath({0, 0}, {LineSeg{{10, 0}}, EllipticArcSeg{{5, 0}, 5, 5, 0, 0, -kPi}}, true), 7}}},
      {"polyline with vertices, a bulge and the closed flag",
       dxf({{0, "POLYLINE"},
            {66, "1"},
            {70, "1"},
            {62, "5"},
            {0, "VERTEX"},
            {10, "0"},
            {20, "0"},
            {42, "1"},
            {0, "VERTEX"},
            {10, "10"},
            {20, "0"},
            {0, "VERTEX"},
            {10, "10"},
            {20, "10"},
            {0, "SEQEND"},
            {0, "LINE"},
            {11, "1"}}),
       {{VectorPath({0, 0}, {EllipticArcSeg{{5, 0}, 5, 5, 0, kPi, kPi}, LineSeg{{10, 10}}}, true), 5},
        {VectorPath({0, 0}, {LineSeg{{1, 0}}}), 7}}},
      {"degenerate entities yield nothing",
       dxf({{0, "CIRCLE"},
            {40, "0"},
            {0, "ARC"},
            {40, "-1"},
            {0, "ELLIPSE"},
            {11, "0"},
            {21, "0"},
            {0, "LWPOLYLINE"},
            {10, "1"},
            {20, "1"},
            {0, "POLYLINE"},
            {0, "VERTEX"},
            {10, "1"},
            {20, "2"},
            {0, "SEQEND"}}),
       {}},
      {"bulge between coincident points falls back to a line",
       dxf({{0, "LWPOLYLINE"}, {10, "1"}, {20, "1"}, {42, "0.5"}, {10, "1"}, {20, "1"}}),
       {{VectorPath({1, 1}, {LineSeg{{1, 1}}}), 7}}},
  };
  for (const Row& r : rows) {
    const DxfParseResult result = DxfLoader::parseUtf8(r.text);
    expectEntitiesNear(result.entities, r.entities, r.name);
    EXPECT_EQ(result.skippedCount(), 0) << r.name;
  }
}

TEST_F(DxfLoaderTest, HalfCircleBulgePassesBelowTheChord) {
  const DxfParseResult result =
      DxfLoader::parseUtf8(dxf({{0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "10"}, {20, "0"}}));
  ASSERT_EQ(result.entities.size(), 1u);
  ASSERT_EQ(result.entities[0].path.segs().size(), 1u);
  const auto& arc = std::get<EllipticArcSeg>(result.entities[0].path.segs()[0]);
  expectNear(arc.start(), {0, 0}, "start");
  expectNear(arc.pointAt(arc.startAngle + arc.sweep / 2), {5, -5}, "middle");
  expectNear(arc.end(), {10, 0}, "end");
  for (const Point& p : result.entities[0].path.flatten(1, 0.01).points) EXPECT_LE(p.y, 1e-9);
}

TEST_F(DxfLoaderTest, SplinesBecomeCubicsOrAreSkippedWithTheReason) {
  const std::string bezier =
      dxf({{0, "SPLINE"}, {62, "2"}, {70, "8"}, {71, "3"}, {72, "8"}, {73, "4"}, {40, "0"}, {40, "0"},
           {40, "0"},     {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"},
           {30, "0"},     {10, "1"}, {20, "2"}, {10, "3"}, {20, "2"}, {10, "4"}, {20, "0"}});
  const DxfParseResult ok = DxfLoader::parseUtf8(bezier);
  expectEntitiesNear(ok.entities, {{VectorPath({0, 0}, {CubicSeg{{1, 2}, {3, 2}, {4, 0}}}), 2}}, "bezier");

  struct Row {
    const char* name;
    std::string text;
    QString message;
  };
  const std::vector<Row> rows = {
      {"inconsistent",
       dxf({{0, "SPLINE"}, {71, "3"}, {72, "8"}, {73, "5"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "0"},
            {40, "1"},     {40, "1"}, {40, "1"}, {40, "1"}, {41, "1"}, {10, "0"}, {20, "0"}, {10, "1"},
            {20, "2"},     {10, "3"}, {20, "2"}, {10, "4"}, {20, "0"}, {10, "5"}, {20, "5"}}),
       QStringLiteral("[DXF] SPLINE 不自洽: 次数=3 控制点=5(声明 5) 节点=8(声明 8) 权重=1，需要节点数 = "
                      "控制点数 + 次数 + 1")},
      {"fit points only",
       dxf({{0, "SPLINE"}, {74, "3"}, {11, "0"}, {21, "0"}, {11, "1"}, {21, "1"}, {11, "2"}, {21, "0"}}),
       QStringLiteral("[DXF] SPLINE 只有 3 个拟合点、没有控制点，暂不支持反算")},
      {"nothing", dxf({{0, "SPLINE"}, {71, "3"}}), QStringLiteral("[DXF] SPLINE 没有控制点")},
      {"a 20 without its 10 adds no control point", dxf({{0, "SPLINE"}, {20, "5"}}),
       QStringLiteral("[DXF] SPLINE 没有控制点")},
  };
  for (const Row& r : rows) {
    AppLogger::instance().resetForTesting();
    QFile::remove(logs_.path() + QStringLiteral("/logs/ruva.log"));
    AppLogger::instance().initAt(logs_.path());
    const DxfParseResult result = DxfLoader::parseUtf8(r.text);
    EXPECT_TRUE(result.entities.empty()) << r.name;
    EXPECT_EQ(result.skipped, (std::map<std::string, int>{{"SPLINE", 1}})) << r.name;
    EXPECT_EQ(dxfMessages(), QStringList{r.message}) << r.name;
  }
}

TEST_F(DxfLoaderTest, SplineWeightsAndClosedFlag) {
  // A quarter of the unit circle, rational, closed flag set.
  const DxfParseResult result = DxfLoader::parseUtf8(dxf({{0, "SPLINE"},
                                                          {70, "1"},
                                                          {71, "2"},
                                                          {40, "0"},
                                                          {40, "0"},
                                                          {40, "0"},
                                                          {40, "1"},
                                                          {40, "1"},
                                                          {40, "1"},
                                                          {41, "1"},
                                                          {41, "0.7071067811865476"},
                                                          {41, "1"},
                                                          {10, "1"},
                                                          {20, "0"},
                                                          {10, "1"},
                                                          {20, "1"},
                                                          {10, "0"},
                                                          {20, "1"}}));
  ASSERT_EQ(result.entities.size(), 1u);
  const VectorPath& path = result.entities[0].path;
  EXPECT_TRUE(path.closed());
  const Polyline flat = path.flatten(1, 0.0001);
  for (const Point& p : flat.points) EXPECT_NEAR(p.length(), 1, 1e-4);
  EXPECT_TRUE(dxfMessages().isEmpty());
}

TEST_F(DxfLoaderTest, CountsUnsupportedEntitiesByName) {
  const DxfParseResult result = DxfLoader::parseUtf8(dxf({{0, "TEXT"},
                                                          {10, "1"},
                                                          {20, "1"},
                                                          {1, "hello"},
                                                          {0, "hatch"},
                                                          {10, "0"},
                                                          {20, "0"},
                                                          {0, "TEXT"},
                                                          {0, "LINE"},
                                                          {11, "3"},
                                                          {0, "VIEWPORT"},
                                                          {0, "SEQEND"},
                                                          {0, "LAYER"},
                                                          {0, "EOF"}}));
  EXPECT_EQ(result.skippedCount(), 4);
  EXPECT_EQ(result.skippedSummary(), QStringLiteral("HATCH×1, TEXT×2, VIEWPORT×1"));
  // The skipped entities' coordinates do not leak into the line that follows.
  expectEntitiesNear(result.entities, {{VectorPath({0, 0}, {LineSeg{{3, 0}}}), 7}}, "line");
  EXPECT_EQ(DxfParseResult{}.skippedSummary(), QString());
  EXPECT_EQ(DxfParseResult{}.skippedCount(), 0);
}

TEST_F(DxfLoaderTest, ReadsPairsTheWayFilesAreWritten) {
  struct Row {
    const char* name;
    std::string text;
  };
  const std::string crlf = dxf({{0, "LINE"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}}, "\r\n");
  const std::vector<Row> rows = {
      {"crlf", crlf},
      {"indented codes and values", "  0\r\nLINE\r\n 10\r\n1.0\r\n 20\r\n 2\r\n 11\r\n3.\r\n 21\r\n+4\r\n"},
      {"blank lines before codes", "\n\n0\nLINE\n\n10\n1\n  \n20\n2\n11\n3\n21\n4"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "0\nLINE\n10\n1\n20\n2\n11\n3\n21\n4\n"},
      {"exponents", "0\nLINE\n10\n1e0\n20\n0.2E1\n11\n3\n21\n4"},
  };
  for (const Row& r : rows)
    expectEntitiesNear(DxfLoader::parseUtf8(r.text).entities, {{VectorPath({1, 2}, {LineSeg{{3, 4}}}), 7}},
                       r.name);

  // A value missing at the end of the file is empty; the entity still ends there.
  expectEntitiesNear(DxfLoader::parseUtf8("0\nLINE\n11\n5\n21").entities,
                     {{VectorPath({0, 0}, {LineSeg{{5, 0}}}), 7}}, "cut short");
  EXPECT_TRUE(DxfLoader::parseUtf8("").entities.empty());
  EXPECT_TRUE(DxfLoader::parse(QStringLiteral("not a drawing")).entities.empty());
}

TEST_F(DxfLoaderTest, CentringMovesTheCommonBoundsToTheOrigin) {
  std::vector<DxfEntity> entities = {{VectorPath({10, 10}, {LineSeg{{20, 10}}}), 1},
                                     {VectorPath({15, 30}, {circleArc({15, 25}, 5)}, true), 2},
                                     {VectorPath({500, 500}, {}), 3}};
  const std::vector<DxfEntity> centred = centerDxfEntities(entities);
  ASSERT_EQ(centred.size(), 3u);
  // Bounds 10..20 × 10..30 (the segment-less path does not count): centre (15, 20).
  EXPECT_EQ(centred[0].path, entities[0].path.translated({-15, -20}));
  EXPECT_EQ(centred[1].path, entities[1].path.translated({-15, -20}));
  EXPECT_EQ(centred[2].path.start(), (Point{485, 480}));
  EXPECT_EQ(centred[1].color, 2);
  const std::vector<DxfEntity> lonely = {{VectorPath({3, 4}, {}), 1}};
  EXPECT_EQ(centerDxfEntities(lonely), lonely);
}

}  // namespace
}  // namespace orbel
