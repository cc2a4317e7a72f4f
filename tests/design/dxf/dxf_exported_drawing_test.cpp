#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

#include "core/logging/app_logger.h"
#include "design/dxf/dxf_drawing_writer.h"
#include "design/dxf/dxf_loader.h"

namespace orbel {
namespace {

using test::DxfDrawingWriter;

void expectRectNear(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.left, want.left, 1e-9);
  EXPECT_NEAR(got.top, want.top, 1e-9);
  EXPECT_NEAR(got.right, want.right, 1e-9);
  EXPECT_NEAR(got.bottom, want.bottom, 1e-9);
}

// The sections around the entities, as a 2000-format export writes them. Header variables,
// table records and objects carry group codes 10/20/62 of their own, none of which may be
// taken for geometry.
void writeHeaderAndTables(DxfDrawingWriter& w) {
  w.start("SECTION").pair(2, "HEADER");
  w.pair(9, "$ACADVER").pair(1, "AC1015");
  w.pair(9, "$INSBASE").point(10, 0, 0);
  w.pair(9, "$EXTMIN").point(10, -1000, -1000);
  w.pair(9, "$EXTMAX").point(10, 1000, 1000);
  w.pair(9, "$INSUNITS").pair(70, "4");
  w.pair(9, "$CECOLOR").pair(62, "256");
  w.start("ENDSEC");
  w.start("SECTION").pair(2, "CLASSES");
  w.start("CLASS").pair(1, "ACDBDICTIONARYWDFLT").pair(2, "AcDbDictionaryWithDefault").pair(90, "0");
  w.start("ENDSEC");
  w.start("SECTION").pair(2, "TABLES");
  w.start("TABLE").pair(2, "VPORT").pair(5, "8").pair(70, "1");
  w.start("VPORT").pair(2, "*ACTIVE").point(10, 0, 0).point(11, 1, 1).point(12, 250, 150).pair(40, 300.0);
  w.start("ENDTAB");
  w.start("TABLE").pair(2, "LAYER").pair(70, "2");
  w.start("LAYER").pair(2, "0").pair(70, "0").pair(62, "7").pair(6, "CONTINUOUS");
  w.start("LAYER").pair(2, "CUT").pair(70, "0").pair(62, "1").pair(6, "CONTINUOUS");
  w.start("ENDTAB");
  w.start("TABLE").pair(2, "BLOCK_RECORD");
  w.start("BLOCK_RECORD").pair(2, "*Model_Space");
  w.start("BLOCK_RECORD").pair(2, "BOLT");
  w.start("ENDTAB");
  w.start("ENDSEC");
}

std::string exportedPlate() {
  DxfDrawingWriter w;
  writeHeaderAndTables(w);
  w.start("SECTION").pair(2, "BLOCKS");
  w.start("BLOCK").pair(8, "0").pair(2, "*Model_Space").pair(70, "0").point(10, 0, 0).pair(3, "*Model_Space");
  w.start("ENDBLK");
  // A user block: a bolt head drawn around its own origin.
  w.start("BLOCK").pair(8, "0").pair(2, "BOLT").pair(70, "0").point(10, 0, 0).pair(3, "BOLT");
  w.start("CIRCLE")
      .pair(5, "2A")
      .pair(100, "AcDbEntity")
      .pair(8, "CUT")
      .pair(62, "1")
      .pair(100, "AcDbCircle")
      .point(10, 0, 0)
      .pair(40, 3.0);
  w.start("ENDBLK");
  w.start("ENDSEC");

  w.start("SECTION").pair(2, "ENTITIES");
  // Outline 200 × 100 with rounded corners: straight edges and quarter bulges.
  const double q = std::tan(M_PI / 8);
  w.start("LWPOLYLINE")
      .pair(100, "AcDbEntity")
      .pair(8, "CUT")
      .pair(62, "1")
      .pair(100, "AcDbPolyline")
      .pair(90, "8")
      .pair(70, "1")
      .pair(43, 0.0);
  const double pts[8][3] = {{10, 0, 0},    {190, 0, q},  {200, 10, 0}, {200, 90, q},
                            {190, 100, 0}, {10, 100, q}, {0, 90, 0},   {0, 10, q}};
  for (const auto& p : pts) {
    w.pair(10, p[0]).pair(20, p[1]);
    if (p[2] != 0) w.pair(42, p[2]);
  }
  for (double x : {20.0, 180.0})
    for (double y : {20.0, 80.0})
      w.start("INSERT").pair(8, "CUT").pair(2, "BOLT").point(10, x, y).pair(41, 1.0).pair(42, 1.0).pair(50,
                                                                                                        0.0);
  w.start("CIRCLE").pair(8, "CUT").pair(62, "256").point(10, 100, 50).pair(40, 20.0);
  w.start("ELLIPSE")
      .pair(8, "CUT")
      .pair(62, "5")
      .point(10, 100, 50)
      .point(11, 40, 0)
      .pair(40, 0.25)
      .pair(41, 0.0)
      .pair(42, 2 * M_PI);
  w.start("SPLINE")
      .pair(8, "CUT")
      .pair(62, "3")
      .pair(100, "AcDbSpline")
      .point(210, 0, 0)
      .pair(70, "8")
      .pair(71, "3")
      .pair(72, "8")
      .pair(73, "4")
      .pair(74, "0")
      .pair(42, 1e-10)
      .pair(43, 1e-10);
  for (double k : {0, 0, 0, 0, 1, 1, 1, 1}) w.pair(40, k);
  w.point(10, 30, 30).point(10, 60, 70).point(10, 90, 70).point(10, 120, 30);
  w.start("TEXT").pair(8, "ENGRAVE").point(10, 20, 45).pair(40, 5.0).pair(1, "PLATE-01");
  w.start("HATCH")
      .pair(8, "CUT")
      .point(10, 0, 0)
      .pair(2, "SOLID")
      .pair(70, "1")
      .pair(91, "1")
      .pair(92, "2")
      .pair(72, "1")
      .pair(73, "1")
      .pair(93, "4");
  for (auto [x, y] : {std::pair{0.0, 0.0}, {5.0, 0.0}, {5.0, 5.0}, {0.0, 5.0}}) w.pair(10, x).pair(20, y);
  w.pair(97, "0").pair(75, "0").pair(76, "1").pair(98, "0");
  w.start("DIMENSION").pair(8, "DIM").pair(2, "*D1").point(10, 200, 110).point(11, 100, 112).pair(70, "32");
  w.start("ENDSEC");
  w.start("SECTION").pair(2, "OBJECTS");
  w.start("DICTIONARY").pair(5, "C").pair(3, "ACAD_GROUP").pair(350, "D");
  w.start("LAYOUT").pair(1, "Model").point(10, 0, 0).point(11, 420, 297);
  w.start("ENDSEC");
  w.start("EOF");
  return w.text();
}

TEST(DxfExportedDrawing, ReadsTheCurvesOfAFullExport) {
  QTemporaryDir logs;
  AppLogger::instance().resetForTesting();
  AppLogger::instance().initAt(logs.path());
  const DxfParseResult result = DxfLoader::parseUtf8(exportedPlate());
  AppLogger::instance().resetForTesting();

  // The model space in file order, each bolt reference replaced by its circle; the text, the
  // hatch and the dimension are counted.
  ASSERT_EQ(result.entities.size(), 8u);
  EXPECT_EQ(result.skippedSummary(), QStringLiteral("DIMENSION×1, HATCH×1, TEXT×1"));
  EXPECT_EQ(result.skippedCount(), 3);
  EXPECT_EQ(result.unitsCode, 0);  // millimetres already

  const DxfEntity& outline = result.entities[0];
  EXPECT_EQ(outline.color, 1);
  EXPECT_TRUE(outline.path.closed());
  EXPECT_EQ(outline.path.segs().size(), 8u);  // 4 edges + 4 corners; the last edge is the flag's
  expectRectNear(outline.path.bounds(), {0, 0, 200, 100});
  for (const Point& p : outline.path.flatten(1, 0.01).points) {
    // The corners bow outward no further than the box.
    EXPECT_GE(p.x, -1e-9);
    EXPECT_LE(p.x, 200 + 1e-9);
    EXPECT_GE(p.y, -1e-9);
    EXPECT_LE(p.y, 100 + 1e-9);
  }

  const Point bolts[] = {{20, 20}, {20, 80}, {180, 20}, {180, 80}};
  for (int i = 0; i < 4; ++i) {
    const DxfEntity& bolt = result.entities[size_t(1 + i)];
    EXPECT_EQ(bolt.color, 1);
    expectRectNear(bolt.path.bounds(), {bolts[i].x - 3, bolts[i].y - 3, bolts[i].x + 3, bolts[i].y + 3});
  }

  EXPECT_EQ(result.entities[5].color, 1);  // by layer: CUT is red
  EXPECT_TRUE(result.entities[5].path.closed());
  EXPECT_EQ(result.entities[6].color, 5);
  expectRectNear(result.entities[6].path.bounds(), {60, 40, 140, 60});
  EXPECT_EQ(result.entities[7].color, 3);
  EXPECT_EQ(result.entities[7].path.segs().size(), 1u);

  const std::vector<DxfEntity> centred = centerDxfEntities(result.entities);
  std::vector<VectorPath> paths;
  for (const DxfEntity& e : centred) paths.push_back(e.path);
  const Rect all = unionPathBounds(paths);
  EXPECT_NEAR(all.center().x, 0, 1e-9);
  EXPECT_NEAR(all.center().y, 0, 1e-9);
}

// The older export: CRLF, POLYLINE with VERTEX and SEQEND, no subclass markers.
TEST(DxfExportedDrawing, ReadsAnR12ExportWithPolylines) {
  DxfDrawingWriter w("\r\n");
  w.start("SECTION").pair(2, "HEADER").pair(9, "$ACADVER").pair(1, "AC1009").start("ENDSEC");
  w.start("SECTION").pair(2, "TABLES").start("TABLE").pair(2, "LAYER").pair(70, "1");
  w.start("LAYER").pair(2, "0").pair(70, "0").pair(62, "7").pair(6, "CONTINUOUS");
  w.start("ENDTAB").start("ENDSEC");
  w.start("SECTION").pair(2, "BLOCKS").start("ENDSEC");
  w.start("SECTION").pair(2, "ENTITIES");
  w.start("POLYLINE").pair(8, "0").pair(66, "1").point(10, 0, 0).pair(70, "1").pair(62, "4");
  for (auto [x, y, bulge] :
       {std::tuple{0.0, 0.0, 0.0}, {50.0, 0.0, 1.0}, {50.0, 20.0, 0.0}, {0.0, 20.0, 0.0}}) {
    w.start("VERTEX").pair(8, "0").point(10, x, y);
    if (bulge != 0) w.pair(42, bulge);
    w.pair(70, "0");
  }
  w.start("SEQEND").pair(8, "0");
  w.start("LINE").pair(8, "0").point(10, 0, 30).point(11, 50, 30);
  w.start("ARC").pair(8, "0").point(10, 25, 30).pair(40, 5.0).pair(50, 0.0).pair(51, 180.0);
  w.start("ENDSEC").start("EOF");

  const DxfParseResult result = DxfLoader::parseUtf8(w.text());
  ASSERT_EQ(result.entities.size(), 3u);
  EXPECT_EQ(result.skippedCount(), 0);
  const VectorPath& poly = result.entities[0].path;
  EXPECT_EQ(result.entities[0].color, 4);
  EXPECT_TRUE(poly.closed());
  ASSERT_EQ(poly.segs().size(), 3u);
  EXPECT_TRUE(std::holds_alternative<EllipticArcSeg>(poly.segs()[1]));  // the bulge bows out to x = 60
  EXPECT_NEAR(poly.bounds().right, 60, 1e-9);
  EXPECT_EQ(result.entities[1].path.bounds(), (Rect{0, 30, 50, 30}));
  EXPECT_NEAR(result.entities[2].path.bounds().bottom, 35, 1e-9);
}

}  // namespace
}  // namespace orbel
