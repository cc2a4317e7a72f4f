#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <map>
#include <optional>
#include <string>

namespace orbel {

enum class SvgRefusal {
  notSvg,      // not well-formed XML, or its root is not an svg element
  tooLarge,    // more bytes or elements than any drawing to engrave has
  tooComplex,  // nesting, or references that repeat content, beyond what can be drawn
};

// A first pass over an SVG document with the XML reader, before the SVG module sees it. It
// checks what the module cannot be trusted with (size, nesting depth, `use` references that
// multiply or loop), reads the root's size and viewBox, counts what will not become outlines
// (text, images, gradients, patterns, filters, masks, clip paths, paths too long to be kept whole), and
// writes the document again without those parts that would make the module read other files or fonts (images,
// text, foreign objects, scripts) and without the document type, so entity definitions are gone.
struct SvgDocumentScan {
  static constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;
  static constexpr int kMaxElements = 1'000'000;
  static constexpr int kMaxDepth = 200;
  // Elements drawn once `use` references are followed.
  static constexpr int64_t kMaxDrawn = 2'000'000;
  // The SVG module keeps this many points of one path and cuts off the rest; such paths are
  // counted so the import can say so.
  static constexpr qsizetype kMaxPathPoints = 32'767;

  std::optional<SvgRefusal> refusal;
  QByteArray cleaned;
  // The root's width and height attributes, as written (empty when absent).
  QString width;
  QString height;
  std::optional<QRectF> viewBox;  // only when given with a positive size
  QString preserveAspectRatio;
  std::map<std::string, int> notImported;

  static SvgDocumentScan scan(const QByteArray& bytes);
};

}  // namespace orbel
