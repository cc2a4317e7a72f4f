#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "design/geometry/vector_path.h"

namespace orbel {

// The picture, faint, with the traced outlines drawn over it at the same scale.
class TracePreview : public QWidget {
  Q_OBJECT

 public:
  explicit TracePreview(QWidget* parent = nullptr);

  // picture: what was traced; size: its size in the outlines' units (centred on the origin).
  void setPicture(const QImage& picture, QSizeF size);
  void setOutlines(std::vector<VectorPath> outlines);

  QSize sizeHint() const override { return {360, 300}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QSizeF size_;
  std::vector<VectorPath> outlines_;
};

}  // namespace orbel
