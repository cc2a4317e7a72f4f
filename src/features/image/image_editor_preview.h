#pragma once

#include <QImage>
#include <QObject>
#include <memory>

#include "design/model/image_element.h"

namespace orbel {

// The image editor's preview: the element's levels at the preview sample size (400 on the
// longer side) shown as gray, computed on a worker. While one computation runs, only the newest
// request waits behind it; a result older than the newest request is never shown.
class ImageEditorPreview : public QObject {
  Q_OBJECT
 public:
  explicit ImageEditorPreview(QObject* parent = nullptr);
  ~ImageEditorPreview() override;

  // One preview, synchronously (the worker's job).
  static QImage compute(const ImageElement& element);

  void request(std::shared_ptr<const ImageElement> element);
  bool busy() const { return running_; }
  const QImage& image() const { return image_; }

 Q_SIGNALS:
  // A newer preview is shown, or the busy state changed.
  void changed();

 private:
  void start(std::shared_ptr<const ImageElement> element, quint64 generation);

  QImage image_;
  bool running_ = false;
  quint64 generation_ = 0;
  std::shared_ptr<const ImageElement> pending_;
};

}  // namespace orbel
