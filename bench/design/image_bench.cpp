// Image speed: a 6000 × 4000 photograph (a smooth gradient with noise, made here) processed to a
// 3000 × 3000 engraving grid, the size the raster output asks for, with each algorithm and with
// a crop and a quarter turn; and the 400-pixel editor preview of the same photograph.
#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <cstdint>

#include "design/image/image_preview_builder.h"

namespace {

using orbel::ImageAdjustments;
using orbel::ImageAlgorithm;
using orbel::ImagePreviewBuilder;

// The photograph is generated once on first use and shared by every benchmark here, so its
// creation is never timed.
const QImage& photo() {
  static const QImage img = [] {
    QImage out(6000, 4000, QImage::Format_ARGB32);
    uint32_t seed = 12345;
    for (int y = 0; y < out.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < out.width(); ++x) {
        // This is a linear congruential step. The top five bits (seed >> 27) give 0..31, so the
        // noise spans -16..15.
        seed = seed * 1664525u + 1013904223u;
        const int noise = int(seed >> 27) - 16;
        // Red rises across the width: at x = 5999 it is 5999 × 255 / 6000 = 254 before noise, and
        // the clamp keeps noisy values in 0..255.
        const int r = std::clamp(x * 255 / 6000 + noise, 0, 255);
        const int g = std::clamp(y * 255 / 4000 + noise, 0, 255);
        // Blue follows the diagonal and subtracts the noise instead of adding it.
        const int b = std::clamp((x + y) * 255 / 10000 - noise, 0, 255);
        row[x] = qRgba(r, g, b, 255);
      }
    }
    return out;
  }();
  return img;
}

void BM_ProcessPhotoToGrid(benchmark::State& state, ImageAdjustments adjustments) {
  const QImage& img = photo();
  for (auto _ : state) {
    const auto grid = ImagePreviewBuilder::processAt(img, adjustments, 3000, 3000);
    benchmark::DoNotOptimize(grid.levels.data());
  }
  // With kIsIterationInvariantRate the counter is multiplied by the iteration count and divided by
  // the time, so it reports grid pixels per second.
  state.counters["pixels"] =
      benchmark::Counter(3000.0 * 3000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(BM_ProcessPhotoToGrid, dither, ImageAdjustments{ImageAlgorithm::dither})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProcessPhotoToGrid, grayscale, ImageAdjustments{ImageAlgorithm::grayscale})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProcessPhotoToGrid, binarize, ImageAdjustments{ImageAlgorithm::binarize})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProcessPhotoToGrid, dither_cropped_turned_mirrored_inverted,
                  ImageAdjustments{ImageAlgorithm::dither, 10, true, 1, true,
                                   orbel::Rect{100, 200, 5900, 3900}})
    ->Unit(benchmark::kMillisecond);

void BM_EditorPreview(benchmark::State& state) {
  const QImage& img = photo();
  for (auto _ : state) {
    // A 400 × 267 grid keeps the photograph's 3:2 shape: 400 × 4000 / 6000 = 266.7, taken as 267.
    const auto grid = ImagePreviewBuilder::processAt(img, {ImageAlgorithm::dither}, 400, 267);
    // The conversion to a gray image is inside the loop, so the preview's timing includes it.
    benchmark::DoNotOptimize(ImagePreviewBuilder::toGrayImage(grid).constBits());
  }
}
BENCHMARK(BM_EditorPreview)->Unit(benchmark::kMillisecond);

}  // namespace
