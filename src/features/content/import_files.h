#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "design/dxf/dxf_entity.h"
#include "design/model/image_element.h"
#include "design/svg/svg_document_scan.h"

namespace orbel {

// Reading outside files into design content. The reading and decoding run on a worker thread;
// the log lines are written on the caller's thread. None of them throws: a file that cannot be
// used gives nothing, with its reason in the log.
class ImportFiles {
 public:
  // A picture file as an image element: 10 pixels per millimetre, no adjustments, group 0 at the
  // origin. Null when the file cannot be read or is not a picture.
  static QCoro::Task<std::shared_ptr<const ImageElement>> buildImageElement(QString id, QString path);

  // The drawing's usable entities centred on the origin; empty when the file cannot be read or
  // has none. onSkipped gets the summary and the count when entities were passed over.
  using SkippedCallback = std::function<void(const QString& summary, int count)>;
  static QCoro::Task<std::vector<DxfEntity>> buildDxfEntities(QString path, SkippedCallback onSkipped);

  // An SVG drawing's outlines centred on the origin, the same way; onRefused gets the reason
  // when the document is refused.
  using RefusedCallback = std::function<void(SvgRefusal)>;
  static QCoro::Task<std::vector<DxfEntity>> buildSvgEntities(QString path, SkippedCallback onSkipped,
                                                              RefusedCallback onRefused);
};

}  // namespace orbel
