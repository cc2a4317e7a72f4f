#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

#include "design/model/polyline.h"

class QPainter;

namespace orbel {

// Draws text outlines fitted into a rectangle: uniformly scaled, centred, y flipped (outlines
// grow upward), filled with the even-odd rule or stroked. Shows a placeholder when empty.
class OutlinePreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMargin = 10;

  explicit OutlinePreview(QWidget* parent = nullptr);

  void setOutlines(std::vector<Polyline> outlines);
  void setFill(bool fill);
  void setPlaceholder(const QString& text);
  const std::vector<Polyline>& outlines() const { return outlines_; }

  // Paints outlines into the area less the margin on each side; false when there was nothing.
  static bool paint(QPainter& painter, const QRectF& area, const std::vector<Polyline>& outlines, bool fill,
                    double margin, const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Polyline> outlines_;
  bool fill_ = false;
  QString placeholder_;
};

}  // namespace orbel
