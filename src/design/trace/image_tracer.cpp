/*
 * trace clamps the settings, shrinks an image over the pixel limit while keeping its size in
 * millimetres, lays it on white in grey, and packs the ink into potrace's bitmap. Each closed
 * curve potrace returns becomes a closed VectorPath in millimetres centred on the image's middle.
 * The potrace parameters and state are held by unique_ptr with deleters, so they are freed on
 * every return.
 */
#include "design/trace/image_tracer.h"

#include <potracelib.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orbel {

// Out-of-range values clamp to the nearest end; a non-finite smoothing becomes 1.0.
TraceSettings TraceSettings::sanitized() const {
  TraceSettings s = *this;
  s.threshold = std::clamp(threshold, 1, 255);
  s.smoothing = std::isfinite(smoothing) ? std::clamp(smoothing, 0.0, kMaxSmoothing) : 1.0;
  s.speckle = std::clamp(speckle, 0, kMaxSpeckle);
  return s;
}

namespace {

constexpr int kWordBits = int(8 * sizeof(potrace_word));

struct ParamDeleter {
  void operator()(potrace_param_t* p) const { potrace_param_free(p); }
};
struct StateDeleter {
  void operator()(potrace_state_t* s) const { potrace_state_free(s); }
};

// The ink as potrace's bitmap: rows from the bottom up, the leftmost pixel in the highest bit.
std::vector<potrace_word> inkBitmap(const QImage& gray, const TraceSettings& s, int wordsPerRow) {
  const int w = gray.width(), h = gray.height();
  // Zero-filled, so the bits past the image width in each row's last word stay clear.
  std::vector<potrace_word> map(size_t(wordsPerRow) * size_t(h), 0);
  for (int row = 0; row < h; ++row) {
    const uchar* line = gray.constScanLine(h - 1 - row);
    potrace_word* out = map.data() + size_t(row) * size_t(wordsPerRow);
    for (int x = 0; x < w; ++x) {
      // With threshold 128, grey 127 is ink and 128 is not; invert swaps the two.
      const bool ink = (line[x] < s.threshold) != s.invert;
      // With 64-bit words, x = 0 sets bit 63 of word 0 and x = 65 sets bit 62 of word 1.
      if (ink) out[x / kWordBits] |= potrace_word(1) << (kWordBits - 1 - x % kWordBits);
    }
  }
  return map;
}

// Grey levels with transparency laid on white paper.
QImage grayOnPaper(const QImage& image) {
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  QImage gray(argb.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    uchar* out = gray.scanLine(y);
    for (int x = 0; x < argb.width(); ++x) {
      const int a = qAlpha(in[x]);
      const int g = qGray(in[x]);
      // Blend over white: alpha 0 gives 255 and alpha 255 gives the grey itself; grey 0 at alpha
      // 128 gives 255 × 127 / 255 = 127.
      out[x] = uchar((g * a + 255 * (255 - a)) / 255);
    }
  }
  return gray;
}

}  // namespace

std::vector<VectorPath> ImageTracer::trace(const QImage& image, const TraceSettings& settings,
                                           Point mmPerPixel) {
  std::vector<VectorPath> out;
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return out;
  const TraceSettings s = settings.sanitized();
  QImage source = image;
  Point mm = mmPerPixel;
  const qint64 pixels = qint64(image.width()) * image.height();
  // k scales each side so the area lands near kMaxPixels: four times the limit gives k = 0.5 and
  // halves both sides. Millimetres per pixel grow by the same ratio, so the traced size stays the
  // same.
  if (pixels > kMaxPixels) {
    const double k = std::sqrt(double(kMaxPixels) / double(pixels));
    source = image.scaled(std::max(1, int(image.width() * k)), std::max(1, int(image.height() * k)),
                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    mm = {mm.x * image.width() / source.width(), mm.y * image.height() / source.height()};
  }
  const QImage gray = grayOnPaper(source);
  const int w = gray.width(), h = gray.height();
  // Rounds up: 65 pixels with 64-bit words needs 2 words.
  const int wordsPerRow = (w + kWordBits - 1) / kWordBits;
  std::vector<potrace_word> map = inkBitmap(gray, s, wordsPerRow);
  potrace_bitmap_t bitmap{w, h, wordsPerRow, map.data()};

  std::unique_ptr<potrace_param_t, ParamDeleter> param(potrace_param_default());
  if (!param) return out;
  param->turdsize = s.speckle;
  param->alphamax = s.smoothing;
  std::unique_ptr<potrace_state_t, StateDeleter> state(potrace_trace(param.get(), &bitmap));
  // A failed trace or a non-OK status gives no paths.
  if (!state || state->status != POTRACE_STATUS_OK) return out;

  // Potrace's coordinates are pixels up from the bottom-left; scaling to millimetres and
  // subtracting half the size puts the image's centre at the origin.
  const Point half{w * mm.x / 2, h * mm.y / 2};
  const auto at = [&](const potrace_dpoint_t& p) { return Point{p.x * mm.x, p.y * mm.y} - half; };
  for (const potrace_path_t* path = state->plist; path; path = path->next) {
    const potrace_curve_t& curve = path->curve;
    if (curve.n <= 0) continue;
    std::vector<PathSeg> segs;
    segs.reserve(size_t(curve.n) * 2);
    for (int i = 0; i < curve.n; ++i) {
      const potrace_dpoint_t* c = curve.c[i];
      // A corner gives two lines, to the vertex c[1] and on to the end c[2]; otherwise c[0] and
      // c[1] are control points and c[2] is the end.
      if (curve.tag[i] == POTRACE_CORNER) {
        segs.push_back(LineSeg{at(c[1])});
        segs.push_back(LineSeg{at(c[2])});
      } else {
        segs.push_back(CubicSeg{at(c[0]), at(c[1]), at(c[2])});
      }
    }
    // The curve ends where it starts; the closing is the flag's.
    if (segs.size() > 2 && std::holds_alternative<LineSeg>(segs.back())) segs.pop_back();
    // Each potrace curve is closed, so its last segment's end is its start.
    out.emplace_back(at(curve.c[curve.n - 1][2]), std::move(segs), true);
  }
  return out;
}

}  // namespace orbel
