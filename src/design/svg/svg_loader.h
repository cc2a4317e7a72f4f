#pragma once

#include <QByteArray>
#include <optional>

#include "design/svg/svg_parse_result.h"

namespace orbel {

// Reads an SVG document through Qt's SVG module: the document is drawn into a recording paint
// device, so path data, shapes, groups, `use`, transforms, viewBox and the document's units are
// the module's reading. Written here: the checks before the module sees the document (see
// SvgDocumentScan), the root's size in physical units and preserveAspectRatio (the module
// reads lengths at its own resolution and ignores the alignment), and the mapping to
// millimetres with y upwards.
class SvgLoader {
 public:
  static SvgParseResult parse(const QByteArray& bytes);

  // A CSS length in millimetres ("10mm", "2in", "96" = 96 px at 96 per inch); nothing when
  // unreadable, not positive, a percentage or too large to be a drawing's size.
  static std::optional<double> lengthMm(const QString& text);
};

}  // namespace orbel
