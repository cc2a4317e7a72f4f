// Hatch-fill speed: 500 glyphs of DejaVu Sans (ten lines of 50 characters, 5 mm high) filled at
// 0.05 mm, by the edge table and by the plain sweep that tests every edge on every line. Both
// give the same text (checked once before timing).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "design/font/text_to_paths.h"
#include "design/font/ttf_font.h"
#include "design/gcode/text_fill_gcode.h"
#include "design/gcode/text_fill_gcode_test_reference.h"

namespace {

using orbel::Polyline;
using orbel::ScanDirection;

// Builds the text by cycling through the phrase until 500 non-space characters are taken, so the
// count tracks only characters that produce outlines, then converts it once and returns the
// outlines.
std::vector<Polyline> fiveHundredGlyphs() {
  QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "DejaVu Sans is needed\n");
    std::abort();
  }
  const orbel::TtfFont font(file.readAll());
  const QString words = QStringLiteral("Sphinx of black quartz, judge my vow! 0123456789 @&%? ");
  QString text;
  int glyphs = 0;
  // The loop ends on the glyph count, not on the character count. Spaces and inserted line breaks
  // add characters without advancing the count.
  for (int i = 0; glyphs < 500; ++i) {
    const QChar c = words[i % words.size()];
    // A line break goes in before the characters at i = 55, 110, 165 and so on, so each text line
    // holds at most 55 characters.
    if (i > 0 && i % 55 == 0) text += QLatin1Char('\n');
    text += c;
    if (!c.isSpace()) ++glyphs;
  }
  std::vector<Polyline> outlines;
  for (const Polyline& p : orbel::TextToPaths::convert(font, text, 5, 0.05)) {
    // Every outline is shifted by (150, 150) before either fill sees it.
    outlines.push_back(p.translated({150, 150}));
  }
  return outlines;
}

const std::vector<Polyline>& glyphs() {
  // The static local is built on the first call, before any timing loop. Both benchmarks share it,
  // so the font load and the conversion are never timed.
  static const std::vector<Polyline> outlines = fiveHundredGlyphs();
  return outlines;
}

// `state.range(0)` indexes this array: Arg(0) selects topDown and Arg(1) selects leftRight.
constexpr ScanDirection kDirs[] = {ScanDirection::topDown, ScanDirection::leftRight};

void BM_HatchEdgeTable(benchmark::State& state) {
  const ScanDirection dir = kDirs[state.range(0)];
  const std::vector<Polyline>& text = glyphs();
  std::string expected;
  // The expected text joins each line of the plain sweep with a trailing '\n'. The edge-table
  // output must match that byte for byte.
  for (const std::string& line :
       orbel::reference::naiveFill(false, false, text, 1000, dir, 3000, 0.5, 0.05)) {
    expected += line + '\n';
  }
  std::string program;
  for (auto _ : state) {
    // Each iteration resets the string because `write` is handed the existing string. Without the
    // reset, output could pile up across iterations and the comparison below would fail.
    program = {};
    orbel::TextFillGcode::write(program, false, false, text, 1000, dir, 3000, 0.5, 0.05);
    benchmark::DoNotOptimize(program.data());
  }
  const std::size_t size = program.size();
  // The check runs after timing, on the last iteration's output only.
  if (program != expected) state.SkipWithError("differs from the plain sweep");
  std::size_t edges = 0;
  // Edges are counted as the number of points in each polyline.
  for (const Polyline& p : text) edges += p.points.size();
  state.counters["edges"] = double(edges);
  state.counters["text_MB"] = double(size) / 1e6;
}
BENCHMARK(BM_HatchEdgeTable)->Arg(0)->Arg(1)->ArgName("vertical")->Unit(benchmark::kMillisecond);

void BM_HatchPlainSweep(benchmark::State& state) {
  const ScanDirection dir = kDirs[state.range(0)];
  const std::vector<Polyline>& text = glyphs();
  for (auto _ : state) {
    auto lines = orbel::reference::naiveFill(false, false, text, 1000, dir, 3000, 0.5, 0.05);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_HatchPlainSweep)->Arg(0)->Arg(1)->ArgName("vertical")->Unit(benchmark::kMillisecond);

}  // namespace
