#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "core/logging/app_logger.h"
#include "design/dxf/dxf_block_expander.h"
#include "design/dxf/dxf_drawing_writer.h"
#include "design/dxf/dxf_loader.h"
#include "design/dxf/dxf_units.h"

namespace orbel {
namespace {

using test::DxfDrawingWriter;

// A drawing with sections: layers (name, colour, flags), units, block definitions written by
// the callbacks, then the model entities.
struct Layer {
  const char* name;
  int color;
  int flags = 0;
};

std::string drawing(std::vector<Layer> layers, std::function<void(DxfDrawingWriter&)> blocks,
                    std::function<void(DxfDrawingWriter&)> entities, const char* units = nullptr) {
  DxfDrawingWriter w;
  w.start("SECTION").pair(2, "HEADER").pair(9, "$ACADVER").pair(1, "AC1015");
  if (units) w.pair(9, "$INSUNITS").pair(70, units);
  w.start("ENDSEC");
  w.start("SECTION")
      .pair(2, "TABLES")
      .start("TABLE")
      .pair(2, "LAYER")
      .pair(70, std::to_string(layers.size()));
  for (const Layer& l : layers)
    w.start("LAYER").pair(2, l.name).pair(70, std::to_string(l.flags)).pair(62, std::to_string(l.color));
  w.start("ENDTAB").start("ENDSEC");
  w.start("SECTION").pair(2, "BLOCKS");
  if (blocks) blocks(w);
  w.start("ENDSEC");
  w.start("SECTION").pair(2, "ENTITIES");
  if (entities) entities(w);
  w.start("ENDSEC").start("EOF");
  return w.text();
}

void block(DxfDrawingWriter& w, const char* name, Point base, const std::function<void()>& body) {
  w.start("BLOCK").pair(8, "0").pair(2, name).pair(70, "0").point(10, base.x, base.y).pair(3, name);
  body();
  w.start("ENDBLK").pair(8, "0");
}

void line(DxfDrawingWriter& w, Point a, Point b, const char* layer = "0", const char* color = nullptr) {
  w.start("LINE").pair(8, layer);
  if (color) w.pair(62, color);
  w.point(10, a.x, a.y).point(11, b.x, b.y);
}

struct Insert {
  const char* block;
  Point at;
  double sx = 1, sy = 1, rotation = 0;
  int columns = 1, rows = 1;
  double columnSpacing = 0, rowSpacing = 0;
  const char* layer = "0";
  const char* color = nullptr;
};

void insert(DxfDrawingWriter& w, const Insert& i) {
  w.start("INSERT").pair(8, i.layer);
  if (i.color) w.pair(62, i.color);
  w.pair(2, i.block).point(10, i.at.x, i.at.y).pair(41, i.sx).pair(42, i.sy).pair(50, i.rotation);
  if (i.columns != 1 || i.rows != 1) {
    w.pair(70, std::to_string(i.columns)).pair(71, std::to_string(i.rows));
    w.pair(44, i.columnSpacing).pair(45, i.rowSpacing);
  }
}

// The start and end point of every entity, in drawing order.
std::vector<std::pair<Point, Point>> ends(const DxfParseResult& r) {
  std::vector<std::pair<Point, Point>> out;
  for (const DxfEntity& e : r.entities) {
    const Polyline p = e.path.flatten(1, 0.01);
    out.push_back({p.points.front(), p.points.back()});
  }
  return out;
}

void expectEnds(const DxfParseResult& r, const std::vector<std::pair<Point, Point>>& want,
                const std::string& what) {
  const auto got = ends(r);
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first.x, want[i].first.x, 1e-9) << what << " #" << i;
    EXPECT_NEAR(got[i].first.y, want[i].first.y, 1e-9) << what << " #" << i;
    EXPECT_NEAR(got[i].second.x, want[i].second.x, 1e-9) << what << " #" << i;
    EXPECT_NEAR(got[i].second.y, want[i].second.y, 1e-9) << what << " #" << i;
  }
}

class DxfBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(logs_.isValid());
    AppLogger::instance().resetForTesting();
    AppLogger::instance().initAt(logs_.path());
  }
  void TearDown() override { AppLogger::instance().resetForTesting(); }
  QTemporaryDir logs_;
};

TEST_F(DxfBlocksTest, PlacesBlockContentsWhereTheReferencesPutThem) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::pair<Point, Point>> ends;
  };
  const auto unitLine = [](DxfDrawingWriter& w) {
    block(w, "TICK", {5, 5}, [&] { line(w, {5, 5}, {6, 5}); });
  };
  const std::vector<Row> rows = {
      {"base point, scale and rotation",
       drawing({}, unitLine,
               [](DxfDrawingWriter& w) {
                 insert(w, {"TICK", {10, 10}, 2, 2, 90});
               }),
       {{{10, 10}, {10, 12}}}},
      {"block names are case-blind",
       drawing({}, unitLine,
               [](DxfDrawingWriter& w) {
                 insert(w, {"tick", {0, 0}});
               }),
       {{{0, 0}, {1, 0}}}},
      {"mirrored by a negative x scale",
       drawing({}, unitLine,
               [](DxfDrawingWriter& w) {
                 insert(w, {"TICK", {0, 0}, -3, 1});
               }),
       {{{0, 0}, {-3, 0}}}},
      {"mirrored by a negative y scale, then turned",
       drawing(
           {},
           [](DxfDrawingWriter& w) {
             block(w, "UP", {0, 0}, [&] { line(w, {0, 0}, {0, 2}); });
           },
           [](DxfDrawingWriter& w) {
             insert(w, {"UP", {1, 1}, 1, -1, 90});
           }),
       {{{1, 1}, {3, 1}}}},
      {"a grid of copies, spaced along the turned axes",
       drawing({}, unitLine,
               [](DxfDrawingWriter& w) {
                 insert(w, {"TICK", {0, 0}, 1, 1, 90, 2, 2, 10, 20});
               }),
       {{{0, 0}, {0, 1}}, {{-0.0, 10}, {0, 11}}, {{-20, 0}, {-20, 1}}, {{-20, 10}, {-20, 11}}}},
      {"nested blocks compose their placements",
       drawing(
           {},
           [](DxfDrawingWriter& w) {
             block(w, "CELL", {0, 0}, [&] { line(w, {0, 0}, {1, 0}); });
             block(w, "ROW", {0, 0}, [&] { insert(w, {"CELL", {0, 0}, 1, 1, 0, 3, 1, 10, 0}); });
           },
           [](DxfDrawingWriter& w) {
             insert(w, {"ROW", {100, 0}, 2, 2, 0, 1, 2, 0, 5});
           }),
       {{{100, 0}, {102, 0}},
        {{120, 0}, {122, 0}},
        {{140, 0}, {142, 0}},
        {{100, 5}, {102, 5}},
        {{120, 5}, {122, 5}},
        {{140, 5}, {142, 5}}}},
      {"an arc drawn from behind is mirrored",
       drawing({}, {},
               [](DxfDrawingWriter& w) {
                 w.start("ARC").pair(8, "0").point(10, 2, 0).pair(40, 1.0).pair(50, 0.0).pair(51, 90.0);
                 w.point(210, 0, 0, -1);
               }),
       {{{-3, 0}, {-2, 1}}}},
      {"a reference drawn from behind mirrors its whole placement",
       drawing({}, unitLine,
               [](DxfDrawingWriter& w) {
                 insert(w, {"TICK", {4, 0}});
                 w.point(210, 0, 0, -1);
               }),
       {{{-4, 0}, {-5, 0}}}},
  };
  for (const Row& r : rows) {
    const DxfParseResult result = DxfLoader::parseUtf8(r.text);
    EXPECT_EQ(result.skippedCount(), 0) << r.name;
    expectEnds(result, r.ends, r.name);
  }
}

TEST_F(DxfBlocksTest, MirroredArcsKeepTheirShape) {
  // A quarter arc in a block, placed mirrored and stretched: every flattened point must be the
  // image of a point of the original quarter circle.
  const std::string text = drawing(
      {},
      [](DxfDrawingWriter& w) {
        block(w, "Q", {0, 0}, [&] {
          w.start("ARC").pair(8, "0").point(10, 0, 0).pair(40, 10.0).pair(50, 0.0).pair(51, 90.0);
        });
      },
      [](DxfDrawingWriter& w) {
        insert(w, {"Q", {0, 0}, -1, 0.5, 30});
      });
  const DxfParseResult result = DxfLoader::parseUtf8(text);
  ASSERT_EQ(result.entities.size(), 1u);
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  for (const Point& p : result.entities[0].path.flatten(1, 0.001).points) {
    // Undo the rotation, then the scales: back on the unit quarter circle of radius 10.
    const Point u{(c * p.x + s * p.y) / -1, (-s * p.x + c * p.y) / 0.5};
    EXPECT_NEAR(std::hypot(u.x, u.y), 10, 1e-6);
    EXPECT_GE(u.x, -1e-6);
    EXPECT_GE(u.y, -1e-6);
  }
  const Polyline flat = result.entities[0].path.flatten(1, 0.001);
  EXPECT_NEAR(flat.points.front().x, -10 * c, 1e-9);
  EXPECT_NEAR(flat.points.front().y, -10 * s, 1e-9);
}

TEST_F(DxfBlocksTest, ResolvesColoursByLayerAndByBlock) {
  const std::string text = drawing(
      {{"0", 7}, {"CUT", 1}, {"ENGRAVE", 5}, {"NOCOLOR", 256}},
      [](DxfDrawingWriter& w) {
        block(w, "B", {0, 0}, [&] {
          line(w, {0, 0}, {1, 0}, "0", "0");    // by block: the reference's colour
          line(w, {0, 0}, {1, 0}, "0", "256");  // layer 0 inside a block: the reference's layer
          line(w, {0, 0}, {1, 0}, "CUT");       // its own layer
          line(w, {0, 0}, {1, 0}, "CUT", "0");  // by block
        });
      },
      [](DxfDrawingWriter& w) {
        line(w, {0, 0}, {1, 0}, "CUT");  // no colour: by layer
        line(w, {0, 0}, {1, 0}, "ENGRAVE", "256");
        line(w, {0, 0}, {1, 0}, "CUT", "3");
        line(w, {0, 0}, {1, 0}, "UNLISTED");
        line(w, {0, 0}, {1, 0}, "CUT", "0");  // by block outside any block
        line(w, {0, 0}, {1, 0}, "NOCOLOR");
        insert(w, {"B", {0, 0}, 1, 1, 0, 1, 1, 0, 0, "ENGRAVE", "4"});
        insert(w, {"B", {0, 0}, 1, 1, 0, 1, 1, 0, 0, "ENGRAVE"});  // by layer: its colour is 5
      });
  const DxfParseResult result = DxfLoader::parseUtf8(text);
  std::vector<int> colors;
  for (const DxfEntity& e : result.entities) colors.push_back(e.color);
  EXPECT_EQ(colors, (std::vector<int>{1, 5, 3, 7, 7, 7, 4, 5, 1, 4, 5, 5, 1, 5}));
}

TEST_F(DxfBlocksTest, LeavesOutLayersThatAreOffOrFrozen) {
  const std::string text = drawing(
      {{"0", 7}, {"SHOWN", 2}, {"OFF", -3}, {"FROZEN", 4, 1}},
      [](DxfDrawingWriter& w) {
        block(w, "B", {0, 0}, [&] {
          line(w, {0, 0}, {1, 0}, "0");
          line(w, {0, 0}, {2, 0}, "SHOWN");
        });
      },
      [](DxfDrawingWriter& w) {
        line(w, {0, 0}, {3, 0}, "SHOWN");
        line(w, {0, 0}, {4, 0}, "off");
        line(w, {0, 0}, {5, 0}, "FROZEN");
        w.start("TEXT").pair(8, "FROZEN").pair(1, "hidden, so not counted");
        insert(w, {"B", {0, 10}, 1, 1, 0, 1, 1, 0, 0, "OFF"});     // its layer-0 line is off too
        insert(w, {"B", {0, 20}, 1, 1, 0, 1, 1, 0, 0, "FROZEN"});  // all of it is hidden
      });
  const DxfParseResult result = DxfLoader::parseUtf8(text);
  expectEnds(result, {{{0, 0}, {3, 0}}, {{0, 10}, {2, 10}}}, "visible");
  EXPECT_EQ(result.skippedCount(), 0);
  EXPECT_EQ(result.hiddenCount, 5);
}

TEST_F(DxfBlocksTest, ConvertsTheDrawingUnitsToMillimetres) {
  struct Row {
    const char* units;
    double length;
    int code;
    const char* symbol;
  };
  const std::vector<Row> rows = {
      {"1", 25.4, 1, "in"}, {"2", 304.8, 2, "ft"},   {"5", 10, 5, "cm"},
      {"6", 1000, 6, "m"},  {"13", 0.001, 13, "µm"}, {"0", 1, 0, ""},
      {"4", 1, 0, ""},      {"99", 1, 0, ""},        {nullptr, 1, 0, ""},
  };
  for (const Row& r : rows) {
    const std::string text = drawing(
        {},
        [](DxfDrawingWriter& w) {
          block(w, "B", {0, 0}, [&] { line(w, {0, 0}, {0, 1}); });
        },
        [](DxfDrawingWriter& w) {
          line(w, {1, 0}, {2, 0});
          insert(w, {"B", {3, 0}});
        },
        r.units);
    const DxfParseResult result = DxfLoader::parseUtf8(text);
    const std::string at = r.units ? r.units : "none";
    expectEnds(result, {{{r.length, 0}, {2 * r.length, 0}}, {{3 * r.length, 0}, {3 * r.length, r.length}}},
               at);
    EXPECT_EQ(result.unitsCode, r.code) << at;
    EXPECT_DOUBLE_EQ(result.unitScale, r.length) << at;
    EXPECT_EQ(DxfUnits::symbol(result.unitsCode), QString::fromUtf8(r.symbol)) << at;
  }
}

TEST_F(DxfBlocksTest, RefusesReferencesThatCannotEnd) {
  struct Row {
    const char* name;
    std::string text;
    size_t lines;
    int skippedInserts;
  };
  std::string deepBlocks;
  {
    DxfDrawingWriter w;
    w.start("SECTION").pair(2, "BLOCKS");
    for (int i = 0; i < 40; ++i) {
      const std::string name = "D" + std::to_string(i), inner = "D" + std::to_string(i + 1);
      block(w, name.c_str(), {0, 0}, [&] { insert(w, {inner.c_str(), {1, 0}}); });
    }
    block(w, "D40", {0, 0}, [&] { line(w, {0, 0}, {1, 0}); });
    w.start("ENDSEC").start("SECTION").pair(2, "ENTITIES");
    insert(w, {"D0", {0, 0}});
    w.start("ENDSEC").start("EOF");
    deepBlocks = w.text();
  }
  const std::vector<Row> rows = {
      {"a block that inserts itself",
       drawing(
           {},
           [](DxfDrawingWriter& w) {
             block(w, "SELF", {0, 0}, [&] {
               line(w, {0, 0}, {1, 0});
               insert(w, {"SELF", {1, 1}});
             });
           },
           [](DxfDrawingWriter& w) {
             insert(w, {"SELF", {0, 0}});
           }),
       1, 1},
      {"two blocks that insert each other",
       drawing(
           {},
           [](DxfDrawingWriter& w) {
             block(w, "A", {0, 0}, [&] {
               line(w, {0, 0}, {1, 0});
               insert(w, {"B", {0, 1}});
             });
             block(w, "B", {0, 0}, [&] {
               line(w, {0, 0}, {2, 0});
               insert(w, {"A", {0, 1}});
             });
           },
           [](DxfDrawingWriter& w) {
             insert(w, {"A", {0, 0}});
           }),
       2, 1},
      {"a reference to a block that is not there",
       drawing({}, {},
               [](DxfDrawingWriter& w) {
                 insert(w, {"MISSING", {0, 0}});
               }),
       0, 1},
      {"nesting deeper than any drawing", deepBlocks, 0, 1},
  };
  for (const Row& r : rows) {
    const DxfParseResult result = DxfLoader::parseUtf8(r.text);
    EXPECT_EQ(result.entities.size(), r.lines) << r.name;
    EXPECT_EQ(result.skipped, (std::map<std::string, int>{{"INSERT", r.skippedInserts}})) << r.name;
  }
}

TEST_F(DxfBlocksTest, BoundsGridsOfGridsOfCopies) {
  // 10,000 × 10,000 copies of a block that itself holds 10,000 × 10,000 copies of an empty block.
  const std::string text = drawing(
      {},
      [](DxfDrawingWriter& w) {
        block(w, "EMPTY", {0, 0}, [] {});
        block(w, "GRID", {0, 0}, [&] { insert(w, {"EMPTY", {0, 0}, 1, 1, 0, 10000, 10000, 1, 1}); });
      },
      [](DxfDrawingWriter& w) {
        insert(w, {"GRID", {0, 0}, 1, 1, 0, 10000, 10000, 1, 1});
        line(w, {0, 0}, {1, 0});
      });
  const DxfParseResult result = DxfLoader::parseUtf8(text);
  EXPECT_GE(result.skipped.at("INSERT"), 1);
  EXPECT_TRUE(result.entities.empty());  // the budget is spent before the line is reached
}

TEST_F(DxfBlocksTest, TakesPaperSpaceOnlyWhenTheModelIsEmpty) {
  const auto paperLine = [](DxfDrawingWriter& w) {
    w.start("LINE").pair(8, "0").pair(67, "1").point(10, 0, 0).point(11, 0, 9);
  };
  const DxfParseResult both = DxfLoader::parseUtf8(drawing({}, {}, [&](DxfDrawingWriter& w) {
    paperLine(w);
    line(w, {0, 0}, {1, 0});
  }));
  expectEnds(both, {{{0, 0}, {1, 0}}}, "model and paper");
  const DxfParseResult paperOnly = DxfLoader::parseUtf8(drawing({}, {}, paperLine));
  expectEnds(paperOnly, {{{0, 0}, {0, 9}}}, "paper only");
}

TEST_F(DxfBlocksTest, CountsSkippedTypesWhereTheyAreDrawn) {
  const std::string text = drawing(
      {},
      [](DxfDrawingWriter& w) {
        block(w, "LABEL", {0, 0}, [&] { w.start("TEXT").pair(8, "0").pair(1, "A"); });
        block(w, "UNUSED", {0, 0}, [&] { w.start("HATCH").pair(8, "0"); });
      },
      [](DxfDrawingWriter& w) {
        insert(w, {"LABEL", {0, 0}, 1, 1, 0, 3, 1, 5, 0});
      });
  EXPECT_EQ(DxfLoader::parseUtf8(text).skippedSummary(), QStringLiteral("TEXT×3"));
}

}  // namespace
}  // namespace orbel
