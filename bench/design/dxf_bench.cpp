// DXF speed: reading a drawing of about 10 MB (made here: LINE, LWPOLYLINE with bulges, ARC and
// SPLINE entities inside a full export with header and tables, AutoCAD's three-place codes and
// CRLF line ends).
#include <benchmark/benchmark.h>

#include <QString>
#include <cstdio>
#include <string>

#include "design/dxf/dxf_loader.h"

namespace {

// Appends DXF group pairs to out: the code right-aligned in three columns, CRLF, the value, CRLF;
// pair(8, "CUT") appends "  8\r\nCUT\r\n".
class Writer {
 public:
  void pair(int code, const char* value) {
    // snprintf cuts anything past 95 characters, so a value must fit in buf_ together with the
    // code and line ends.
    std::snprintf(buf_, sizeof buf_, "%3d\r\n%s\r\n", code, value);
    out += buf_;
  }
  void num(int code, double value) {
    // Numbers always carry six decimals: num(40, 1.1) appends " 40\r\n1.100000\r\n", and whole
    // numbers passed here come out as "5.000000".
    std::snprintf(buf_, sizeof buf_, "%3d\r\n%.6f\r\n", code, value);
    out += buf_;
  }
  // Public so the drawing builders can test its size while they write.
  std::string out;

 private:
  char buf_[96];
};

const std::string& drawing() {
  // The lambda runs once, on the first call, and every later call returns the same string; C++
  // makes this static initialisation happen once even across threads.
  static const std::string text = [] {
    Writer w;
    w.pair(0, "SECTION");
    w.pair(2, "HEADER");
    w.pair(9, "$ACADVER");
    w.pair(1, "AC1015");
    w.pair(0, "ENDSEC");
    w.pair(0, "SECTION");
    w.pair(2, "ENTITIES");
    // The size is tested only between entities, so the text ends a little past 10,000,000 bytes
    // and the entity count follows from the pair lengths.
    for (int i = 0; w.out.size() < 10'000'000; ++i) {
      // 400 entities a row, 2.5 apart: i = 801 lands at (2.5, 5) and is a polyline (801 % 4 = 1).
      const double x = (i % 400) * 2.5;
      const double y = (i / 400) * 2.5;
      switch (i % 4) {
        case 0:
          w.pair(0, "LINE");
          w.pair(8, "CUT");
          w.num(10, x), w.num(20, y), w.num(30, 0), w.num(11, x + 2), w.num(21, y + 1), w.num(31, 0);
          break;
        case 1:
          w.pair(0, "LWPOLYLINE");
          w.pair(8, "CUT");
          w.pair(90, "6");
          // Code 90 gives the six vertices that follow and flag 1 marks the polyline closed.
          w.pair(70, "1");
          for (int k = 0; k < 6; ++k) {
            w.num(10, x + (k % 3) * 0.7);
            w.num(20, y + (k / 3) * 0.9);
            // A bulge (code 42) follows only the odd vertices, k = 1, 3 and 5.
            if (k % 2) w.num(42, 0.3);
          }
          break;
        case 2:
          w.pair(0, "ARC");
          w.pair(8, "CUT");
          // Start and end angles in degrees; the arc i = 6 runs from 6 to 42.
          w.num(10, x), w.num(20, y), w.num(30, 0), w.num(40, 1.1), w.num(50, i % 360),
              w.num(51, (i * 7) % 360);
          break;
        default:
          w.pair(0, "SPLINE");
          w.pair(8, "CUT");
          // Flag 8, degree 3, 10 knots and 6 control points; the counts agree, since 6 control
          // points plus degree 3 plus one gives 10 knots.
          w.pair(70, "8");
          w.pair(71, "3");
          w.pair(72, "10");
          w.pair(73, "6");
          // A clamped knot vector: degree plus one repeated knots at each end.
          for (double k : {0.0, 0.0, 0.0, 0.0, 0.33, 0.66, 1.0, 1.0, 1.0, 1.0}) w.num(40, k);
          for (int k = 0; k < 6; ++k) {
            w.num(10, x + k * 0.4);
            w.num(20, y + ((k + i) % 3) * 0.6);
            w.num(30, 0);
          }
          break;
      }
    }
    w.pair(0, "ENDSEC");
    w.pair(0, "EOF");
    return w.out;
  }();
  return text;
}

void BM_ReadTenMegabyteDxf(benchmark::State& state) {
  const std::string& text = drawing();
  size_t entities = 0;
  for (auto _ : state) {
    // The std::string is parsed directly; the entity count is kept to report after the timed loop.
    const orbel::DxfParseResult result = orbel::DxfLoader::parseUtf8(text);
    entities = result.entities.size();
    benchmark::DoNotOptimize(entities);
  }
  state.counters["MB"] = double(text.size()) / 1e6;
  state.counters["entities"] = double(entities);
}
BENCHMARK(BM_ReadTenMegabyteDxf)->Unit(benchmark::kMillisecond);

// The same through the QString entry the import uses (the file read as UTF-8 text).
void BM_ReadTenMegabyteDxfFromText(benchmark::State& state) {
  // Converted once outside the loop, so only the parse of the QString is timed.
  const QString text = QString::fromStdString(drawing());
  for (auto _ : state) benchmark::DoNotOptimize(orbel::DxfLoader::parse(text).entities.size());
}
BENCHMARK(BM_ReadTenMegabyteDxfFromText)->Unit(benchmark::kMillisecond);

// 100,000 entities of a drawing in inches with a layer table and blocks: lines, circles and
// closed polylines on layers with colours by layer, and block references (each counted as one
// entity, placing a block of two) turned and mirrored.
const std::string& blockDrawing() {
  static const std::string text = [] {
    Writer w;
    // $INSUNITS 1 sets the drawing unit to inches.
    w.pair(0, "SECTION"), w.pair(2, "HEADER"), w.pair(9, "$INSUNITS"), w.pair(70, "1"), w.pair(0, "ENDSEC");
    w.pair(0, "SECTION"), w.pair(2, "TABLES"), w.pair(0, "TABLE"), w.pair(2, "LAYER");
    const char* layers[] = {"0", "CUT", "ENGRAVE", "SCORE", "HIDDEN"};
    for (int k = 0; k < 5; ++k) {
      // Only HIDDEN (k = 4) gets layer flag 1; each layer takes colour k + 1 through code 62.
      w.pair(0, "LAYER"), w.pair(2, layers[k]), w.pair(70, k == 4 ? "1" : "0");
      w.num(62, k + 1);
    }
    w.pair(0, "ENDTAB"), w.pair(0, "ENDSEC");
    // Block HOLE, based at (0.5, 0.5), holds a circle on layer 0 and a line on CUT: the two items
    // each reference places.
    w.pair(0, "SECTION"), w.pair(2, "BLOCKS"), w.pair(0, "BLOCK"), w.pair(8, "0"), w.pair(2, "HOLE");
    w.pair(70, "0"), w.num(10, 0.5), w.num(20, 0.5);
    w.pair(0, "CIRCLE"), w.pair(8, "0"), w.num(10, 0.5), w.num(20, 0.5), w.num(40, 0.1);
    w.pair(0, "LINE"), w.pair(8, "CUT"), w.num(10, 0), w.num(20, 0), w.num(11, 1), w.num(21, 1);
    w.pair(0, "ENDBLK"), w.pair(0, "ENDSEC");
    w.pair(0, "SECTION"), w.pair(2, "ENTITIES");
    // 300 entities a row, 0.1 inch apart, so 334 rows in all.
    for (int i = 0; i < 100'000; ++i) {
      const double x = (i % 300) * 0.1, y = (i / 300) * 0.1;
      // Layer and kind both follow i % 4, so each kind always lands on one layer: lines on CUT,
      // circles on ENGRAVE, polylines on SCORE, references on HIDDEN.
      const char* layer = layers[1 + i % 4];
      switch (i % 4) {
        case 0:
          w.pair(0, "LINE"), w.pair(8, layer), w.num(10, x), w.num(20, y), w.num(11, x + 0.05), w.num(21, y);
          break;
        case 1:
          w.pair(0, "CIRCLE"), w.pair(8, layer), w.num(10, x), w.num(20, y), w.num(40, 0.03);
          break;
        case 2:
          w.pair(0, "LWPOLYLINE"), w.pair(8, layer), w.pair(90, "4"), w.pair(70, "1");
          for (int k = 0; k < 4; ++k) w.num(10, x + (k % 2) * 0.05), w.num(20, y + (k / 2) * 0.05);
          break;
        default:
          w.pair(0, "INSERT"), w.pair(8, layer), w.pair(2, "HOLE"), w.num(10, x), w.num(20, y);
          // References are i % 4 == 3, so i % 8 is 3 or 7: half get a negative x scale and are
          // mirrored, all are scaled by 0.05 and turned by i % 360 degrees.
          w.num(41, i % 8 == 3 ? -0.05 : 0.05), w.num(42, 0.05), w.num(50, i % 360);
          break;
      }
    }
    w.pair(0, "ENDSEC"), w.pair(0, "EOF");
    return w.out;
  }();
  return text;
}

void BM_Read100kEntitiesWithBlocksLayersAndUnits(benchmark::State& state) {
  const std::string& text = blockDrawing();
  size_t entities = 0;
  for (auto _ : state) {
    const orbel::DxfParseResult result = orbel::DxfLoader::parseUtf8(text);
    entities = result.entities.size();
    benchmark::DoNotOptimize(entities);
  }
  state.counters["MB"] = double(text.size()) / 1e6;
  // As in the header, each block reference counts as one entry here, not as its two placed items.
  state.counters["outlines"] = double(entities);
}
BENCHMARK(BM_Read100kEntitiesWithBlocksLayersAndUnits)->Unit(benchmark::kMillisecond);

}  // namespace
