// SVG speed: reading a document of 100,000 path commands (lines, curves, arcs, relative and
// absolute, spread over 1,000 paths in nested transformed groups) through the whole import
// reader: the document scan, the SVG module and the outline recorder.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QGuiApplication>
#include <string>

#include "design/svg/svg_loader.h"

namespace {

const QByteArray& document() {
  static const QByteArray bytes = [] {
    std::string s =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="300mm" height="300mm" viewBox="0 0 3000 3000">)";
    const char* commands[] = {
        " l10 0", " c5 5 10 5 15 0", " a5 5 0 0 1 10 0", " q5 -5 10 0",         " L100 100", " h5",
        " v5",    " s5 5 10 0",      " t10 0",           " A8 4 30 0 0 120 120"};
    int written = 0;
    for (int p = 0; written < 100'000; ++p) {
      s += "<g transform=\"translate(" + std::to_string(p % 30 * 100) + "," + std::to_string(p / 30 * 90) +
           ") rotate(" + std::to_string(p % 7) + ")\"><path fill=\"none\" stroke=\"#" +
           (p % 3 ? std::string("ff0000") : std::string("0000ff")) + "\" d=\"M0 0";
      for (int k = 0; k < 99 && written < 100'000; ++k, ++written) s += commands[(p + k) % 10];
      s += " z\"/></g>";
      ++written;  // the closing command
    }
    return QByteArray::fromStdString(s + "</svg>");
  }();
  return bytes;
}

void BM_ReadSvgOf100kPathCommands(benchmark::State& state) {
  const QByteArray& bytes = document();
  size_t outlines = 0;
  for (auto _ : state) {
    const orbel::SvgParseResult result = orbel::SvgLoader::parse(bytes);
    outlines = result.entities.size();
    benchmark::DoNotOptimize(outlines);
  }
  state.counters["MB"] = double(bytes.size()) / 1e6;
  state.counters["outlines"] = double(outlines);
}
BENCHMARK(BM_ReadSvgOf100kPathCommands)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
