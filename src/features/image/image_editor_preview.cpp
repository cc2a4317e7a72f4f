/*
 * Computes the editor's gray preview on a worker thread without letting slow results pile up or
 * show out of order. Each request increments a generation counter. A request made while a
 * computation runs only replaces the single pending element. When a computation finishes, its
 * picture is kept only if no newer request has arrived since; the pending element, if any, then
 * starts under the current generation.
 */
#include "features/image/image_editor_preview.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "design/image/image_preview_builder.h"

namespace orbel {

ImageEditorPreview::ImageEditorPreview(QObject* parent) : QObject(parent) {}

ImageEditorPreview::~ImageEditorPreview() = default;

QImage ImageEditorPreview::compute(const ImageElement& element) {
  const QSize size = element.previewSampleSize();
  return ImagePreviewBuilder::toGrayImage(
      ImagePreviewBuilder::processAt(element.image(), element.adjustments(), size.width(), size.height()));
}

void ImageEditorPreview::request(std::shared_ptr<const ImageElement> element) {
  ++generation_;
  if (running_) {
    // A newer request replaces any earlier pending one, so at most one waits.
    pending_ = std::move(element);
    return;
  }
  start(std::move(element), generation_);
  Q_EMIT changed();
}

void ImageEditorPreview::start(std::shared_ptr<const ImageElement> element, quint64 generation) {
  running_ = true;
  // The worker gets its own reference to the element; the picture is shared, not copied.
  auto work = [element] { return compute(*element); };
  auto* watcher = new QFutureWatcher<QImage>(this);
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation] {
    watcher->deleteLater();
    running_ = false;
    // A result whose generation is older than the latest request is dropped, and the current image
    // stays.
    if (generation == generation_) image_ = watcher->result();
    if (pending_) {
      // The pending work takes the current generation, since it is the newest request.
      start(std::exchange(pending_, nullptr), generation_);
    }
    Q_EMIT changed();
  });
  watcher->setFuture(QtConcurrent::run(work));
}

}  // namespace orbel
