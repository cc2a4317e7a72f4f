#pragma once

#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>

#include "design/model/design_document.h"
#include "design/model/image_element.h"

namespace orbel {

// Raster previews of the image elements at screen resolution. Builds run on a worker; a build
// whose element changed meanwhile is dropped, and the size is quantised in steps of 16 pixels
// so small zoom changes keep the preview.
class ImagePreviewCache {
 public:
  static constexpr int kMaxSide = 4096;

  // Called on the user-interface thread after a preview has been stored.
  explicit ImagePreviewCache(std::function<void()> onReady = {});
  ~ImagePreviewCache();
  ImagePreviewCache(const ImagePreviewCache&) = delete;
  ImagePreviewCache& operator=(const ImagePreviewCache&) = delete;

  // The pixel side for a side of outputMm × elementScale at pixelsPerMm, limited to 1..4096 and
  // to the source side, then quantised: s / 16 × 16 + 8.
  static int quantisedSide(double outputMm, double elementScale, double pixelsPerMm, int sourceSide);
  static QSize quantisedSize(const ImageElement& image, double pixelsPerMm);
  // Changes whenever the picture adjustments or the quantised size change.
  static QString keyOf(const ImageElement& image, double pixelsPerMm);

  // Starts the builds the document's images need at this resolution (device pixels per mm) and
  // drops what belongs to elements no longer there.
  void refresh(const DesignDocument& doc, double pixelsPerMm);
  // The stored preview of the element, or null.
  const QImage* preview(const QString& id) const;
  // Incremented whenever a preview is stored.
  int revision() const { return revision_; }
  bool busy() const;
  // Blocks until the running builds end and stores their results (benchmarks and tests).
  void waitForBuilds();

 private:
  struct Slot {
    QImage image;
    QString key;
    QString buildingKey;
    std::unique_ptr<QFutureWatcher<QImage>> watcher;
  };
  void store(const QString& id, const QString& key);

  std::function<void()> onReady_;
  std::unordered_map<QString, Slot> slots_;
  int revision_ = 0;
  QObject context_;
};

}  // namespace orbel
