#include "design/image/image_preview_builder.h"

#include <algorithm>
#include <vector>

#include "design/image/image_processor.h"
#include "design/image/level_writer.h"
#include "design/image/pixel_sampler.h"

namespace orbel {

namespace {

// Where a pixel of the working picture (turned, mirrored, cropped) is found in the source:
// offset = rowPart[v] + columnPart[u], in pixels from the start of the source's pixel data.
// Building the grid straight from the source avoids a full-resolution copy per transform step
// while sampling exactly the pixels those steps would have kept.
struct SourceMap {
  std::vector<qsizetype> columnPart;
  std::vector<qsizetype> rowPart;
};

SourceMap mapToSource(QSize source, const ImageAdjustments& adj, int columns, int rows, qsizetype stride) {
  const QRect crop = ImageProcessor::effectiveCrop(source, adj.crop).value_or(QRect(QPoint(0, 0), source));
  const int turns = ((adj.rotate90 % 4) + 4) % 4;
  const int cw = crop.width();
  const int ch = crop.height();
  const int workW = turns % 2 == 0 ? cw : ch;
  const int workH = turns % 2 == 0 ? ch : cw;

  SourceMap map;
  map.columnPart.resize(static_cast<size_t>(columns));
  map.rowPart.resize(static_cast<size_t>(rows));
  // Undo the mirror, then the turns: the inverse of (x, y) → (h − 1 − y, x) per quarter.
  // Even turn counts keep source rows as rows; odd ones make source columns into rows.
  for (int i = 0; i < columns; ++i) {
    int u = nearestIndex(i, columns, workW);
    if (adj.mirrorH) u = workW - 1 - u;
    switch (turns) {
      case 0:
        map.columnPart[i] = crop.x() + u;
        break;
      case 1:
        map.columnPart[i] = (crop.y() + ch - 1 - u) * stride;
        break;
      case 2:
        map.columnPart[i] = crop.x() + cw - 1 - u;
        break;
      default:
        map.columnPart[i] = (crop.y() + u) * stride;
        break;
    }
  }
  for (int j = 0; j < rows; ++j) {
    const int v = nearestIndex(j, rows, workH);
    switch (turns) {
      case 0:
        map.rowPart[j] = (crop.y() + v) * stride;
        break;
      case 1:
        map.rowPart[j] = crop.x() + v;
        break;
      case 2:
        map.rowPart[j] = (crop.y() + ch - 1 - v) * stride;
        break;
      default:
        map.rowPart[j] = crop.x() + cw - 1 - v;
        break;
    }
  }
  return map;
}

}  // namespace

ProcessedImage ImagePreviewBuilder::processAt(const QImage& image, const ImageAdjustments& adjustments,
                                              int columns, int rows) {
  columns = std::clamp(columns, 1, kMaxSide);
  rows = std::clamp(rows, 1, kMaxSide);
  LevelWriter writer(columns, rows, adjustments.algorithm, adjustments.brightness);
  std::vector<uint8_t> gray(static_cast<size_t>(columns));

  const QImage src = ImageProcessor::directArgb(image);
  if (src.isNull() || src.width() <= 0 || src.height() <= 0) {
    // Nothing to sample: every pixel is missing, which reads as 0 in every channel.
    std::fill(gray.begin(), gray.end(), static_cast<uint8_t>(ImageProcessor::grayOfPixel(0)));
    for (int j = 0; j < rows; ++j) writer.addRow(gray.data());
    return writer.take();
  }

  const qsizetype stride = src.bytesPerLine() / 4;
  const SourceMap map = mapToSource(src.size(), adjustments, columns, rows, stride);
  const auto* base = reinterpret_cast<const QRgb*>(src.constBits());
  const QRgb alphaFill = src.format() == QImage::Format_RGB32 ? 0xff000000u : 0u;
  const QRgb invertMask = adjustments.invert ? 0x00ffffffu : 0u;
  for (int j = 0; j < rows; ++j) {
    const QRgb* row = base + map.rowPart[j];
    for (int i = 0; i < columns; ++i) {
      const QRgb px = (row[map.columnPart[i]] | alphaFill) ^ invertMask;
      gray[i] = static_cast<uint8_t>(ImageProcessor::grayOfPixel(px));
    }
    writer.addRow(gray.data());
  }
  return writer.take();
}

QImage ImagePreviewBuilder::toGrayImage(const ProcessedImage& processed) {
  if (processed.isEmpty()) return {};
  QImage out(processed.width, processed.height, QImage::Format_ARGB32);
  if (out.isNull()) return out;
  for (int y = 0; y < processed.height; ++y) {
    const auto levels = processed.row(y);
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < processed.width; ++x) {
      const int g = 255 - levels[x];
      row[x] = qRgba(g, g, g, 255);
    }
  }
  return out;
}

QCoro::Task<QImage> ImagePreviewBuilder::toUiImage(ProcessedImage processed) {
  co_return toGrayImage(processed);
}

}  // namespace orbel
