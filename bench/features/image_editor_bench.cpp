// Image editor speed: one preview update of a 4000 × 3000 photograph (a gradient with noise,
// made here) as a slider change asks for it, with each effect and with the crop and turn a user
// sets; the budget is 50 ms so dragging the brightness slider stays fluid.
#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <cstdint>

#include "features/image/image_edit.h"
#include "features/image/image_editor_preview.h"

namespace {

using orbel::ImageAlgorithm;
using orbel::ImageEdit;
using orbel::ImageEditorPreview;
using orbel::ImageElement;

std::shared_ptr<const ImageElement> photo() {
  static const std::shared_ptr<const ImageElement> element = [] {
    QImage out(4000, 3000, QImage::Format_ARGB32);
    uint32_t seed = 12345;
    for (int y = 0; y < out.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < out.width(); ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = int(seed >> 27) - 16;
        row[x] = qRgba(std::clamp(x * 255 / 4000 + noise, 0, 255), std::clamp(y * 255 / 3000 + noise, 0, 255),
                       std::clamp((x + y) * 255 / 7000 - noise, 0, 255), 255);
      }
    }
    return ImageElement::imported(QStringLiteral("photo"), out, QStringLiteral("photo.jpg"));
  }();
  return element;
}

// The editor's step for a slider move: the changed copy, then its preview.
void BM_PreviewUpdate(benchmark::State& state, ImageAlgorithm algorithm, bool cropAndTurn) {
  auto base = ImageEdit::setAlgorithm(*photo(), algorithm);
  if (cropAndTurn) base = ImageEdit::turnQuarter(*ImageEdit::applyCrop(*base, {500, 300, 3700, 2800}));
  int brightness = 0;
  for (auto _ : state) {
    brightness = (brightness + 7) % 200;
    const auto edited = ImageEdit::setBrightness(*base, brightness - 100);
    const QImage preview = ImageEditorPreview::compute(*edited);
    benchmark::DoNotOptimize(preview.constBits());
  }
}
BENCHMARK_CAPTURE(BM_PreviewUpdate, grayscale, ImageAlgorithm::grayscale, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreviewUpdate, dither, ImageAlgorithm::dither, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreviewUpdate, binarize, ImageAlgorithm::binarize, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreviewUpdate, ditherCroppedTurned, ImageAlgorithm::dither, true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
