// Raster speed and memory: a 300 × 300 mm photo at 0.1 mm (3000 × 3000 levels, dithered) written
// as one program text, with and without clustering. Reports pixels per second, the text size and
// the peak heap the generation needs beyond its input, as a multiple of the text size.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "design/gcode/image_gcode.h"

namespace {

std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void noteAllocated(void* p) {
  if (p == nullptr) return;
  const long long now = liveBytes += static_cast<long long>(malloc_usable_size(p));
  long long peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  noteAllocated(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  liveBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

using orbel::ImageGcode;
using orbel::ProcessedImage;
using orbel::ScanDirection;

// A photo-like picture (smooth shading, edges and fine texture) dithered by error diffusion,
// 3/8 right, 3/8 below, 1/4 below right, as the image pipeline does.
ProcessedImage ditheredPhoto(int w, int h) {
  ProcessedImage image;
  image.width = w;
  image.height = h;
  image.levels.resize(static_cast<std::size_t>(w) * h);
  std::vector<int> error(static_cast<std::size_t>(w) * h, 0);
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const double u = double(x) / w, v = double(y) / h;
      const double shade = 128 + 70 * std::sin(6 * u + 3 * v) + 40 * std::cos(11 * v - 2 * u) +
                           (std::hypot(u - 0.5, v - 0.45) < 0.2 ? -60 : 0) + int(seed >> 27) - 16;
      const int gray = std::clamp(static_cast<int>(shade), 0, 255);
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      const int value = error[i] + gray;
      const bool burn = value < 128;
      image.levels[i] = burn ? 255 : 0;
      const int e = burn ? value : value - 255;
      if (x + 1 < w) error[i + 1] += 3 * e / 8;
      if (y + 1 < h) {
        error[i + w] += 3 * e / 8;
        if (x + 1 < w) error[i + w + 1] += e / 4;
      }
    }
  }
  return image;
}

const ProcessedImage& photo() {
  static const ProcessedImage image = ditheredPhoto(3000, 3000);
  return image;
}

void BM_RasterDitheredPhoto(benchmark::State& state) {
  const bool clustering = state.range(0) != 0;
  const ProcessedImage& image = photo();
  std::size_t size = 0;
  double peakRatio = 0, peakWithInput = 0;
  for (auto _ : state) {
    const long long before = liveBytes.load();
    peakBytes = before;
    std::string program;
    ImageGcode::write(program, clustering, false, false, image, 1000, 6000, 0.1, 0, 300, 0,
                      ScanDirection::topDown);
    size = program.size();
    peakRatio = double(peakBytes.load() - before) / double(size);
    peakWithInput = double(peakBytes.load() - before + image.levels.size()) / double(size);
    benchmark::DoNotOptimize(program.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(image.width) * image.height);
  state.counters["text_MB"] = double(size) / 1e6;
  state.counters["peak_heap_per_text"] = peakRatio;
  state.counters["peak_with_input_per_text"] = peakWithInput;
}
BENCHMARK(BM_RasterDitheredPhoto)->Arg(0)->Arg(1)->ArgName("clustering")->Unit(benchmark::kMillisecond);

// The same photo as a list of lines (what a caller that joins lines itself gets).
void BM_RasterDitheredPhotoAsLines(benchmark::State& state) {
  const ProcessedImage& image = photo();
  std::size_t count = 0;
  for (auto _ : state) {
    const auto lines =
        ImageGcode::generate(false, false, false, image, 1000, 6000, 0.1, 0, 300, 0, ScanDirection::topDown);
    count = lines.size();
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(image.width) * image.height);
  state.counters["lines"] = double(count);
}
BENCHMARK(BM_RasterDitheredPhotoAsLines)->Unit(benchmark::kMillisecond);

}  // namespace
