// Font speed: listing every font of the system folders on a fresh service (the process cache is
// empty; the operating system's file cache is warm after the first run), and turning 1,000 mixed
// Latin and CJK characters into merged outlines once the faces are open.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <memory>

#include "design/font/font_service.h"
#include "design/font/text_to_paths.h"
#include "design/font/ttf_font.h"
#include "design/geometry/vector_path.h"

namespace {

using orbel::FontService;

void BM_ListSystemFontsCold(benchmark::State& state) {
  size_t families = 0;
  for (auto _ : state) {
    FontService service(
        {FontService::systemFontDirectories(), FontService::systemDirectoriesAreTrees(), {}, 1033});
    families = service.families().size();
    benchmark::DoNotOptimize(families);
  }
  state.counters["families"] = double(families);
}
BENCHMARK(BM_ListSystemFontsCold)->Unit(benchmark::kMillisecond);

std::shared_ptr<const orbel::TtfFont> open(const char* path) {
  QFile file(QString::fromUtf8(path));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return std::make_shared<const orbel::TtfFont>(file.readAll());
}

// 1,000 characters: Latin words and common Chinese characters, a few line breaks, no blanks
// counted twice.
QString mixedText() {
  const QString latin = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789 ");
  const QString cjk =
      QStringLiteral("激光雕刻机的控制软件用于设计和加工中文字体永鬱国家人民时间工作学习生活");
  QString text;
  for (int i = 0; text.size() < 1000; ++i) {
    text += latin.mid(i % latin.size(), 7);
    text += cjk.mid((i * 5) % cjk.size(), 5);
    if (i % 9 == 8) text += QLatin1Char('\n');
  }
  return text.left(1000);
}

void textToPaths(benchmark::State& state, const char* latinPath) {
  const auto latin = open(latinPath);
  const auto cjk = open("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  if (!latin || !cjk) {
    state.SkipWithError("fonts missing: install fonts-dejavu-core, fonts-cantarell and fonts-noto-cjk");
    return;
  }
  orbel::TextLayoutOptions options;
  options.fallbacks = {cjk};
  const QString text = mixedText();
  size_t lines = 0;
  for (auto _ : state) {
    lines = orbel::TextToPaths::convert(*latin, text, 10, 0.05, options).size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["outlines"] = double(lines);
  state.counters["chars"] = double(text.size());
}
void BM_TextToPaths1000MixedTrueType(benchmark::State& state) {
  textToPaths(state, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}
void BM_TextToPaths1000MixedCff(benchmark::State& state) {
  textToPaths(state, "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf");
}
BENCHMARK(BM_TextToPaths1000MixedTrueType)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextToPaths1000MixedCff)->Unit(benchmark::kMillisecond);

// A large drawing of curved paths flattened at the global tolerance.
void BM_FlattenCurvedPaths(benchmark::State& state) {
  std::vector<orbel::VectorPath> paths;
  for (int i = 0; i < 1000; ++i) {
    const double r = 1 + i % 50;
    paths.emplace_back(orbel::Point{r, 0}, std::vector<orbel::PathSeg>{
                                               orbel::EllipticArcSeg{{0, 0}, r, r, 0, 0, 6.283185307179586},
                                               orbel::CubicSeg{{r, 10}, {-r, 10}, {-r, 0}}});
  }
  size_t points = 0;
  for (auto _ : state) {
    points = 0;
    for (const auto& p : paths) points += p.flatten().points.size();
    benchmark::DoNotOptimize(points);
  }
  state.counters["points"] = double(points);
}
BENCHMARK(BM_FlattenCurvedPaths)->Unit(benchmark::kMillisecond);

}  // namespace
