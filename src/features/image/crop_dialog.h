#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <optional>

#include "core/ui/app_dialog.h"
#include "features/image/crop_frame.h"

class QLabel;
class QPushButton;

namespace orbel {

class SettingsCubit;

// The area where the picture is drawn with its crop frame and eight handles.
class CropCanvas : public QWidget {
  Q_OBJECT
 public:
  CropCanvas(CropFrame& frame, QImage picture, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CropFrame& frame_;
  QImage picture_;
};

// Lets the user pick the part of a picture to keep by dragging a frame over it. Completes with
// the rectangle in source pixels, or nothing when cancelled.
class CropDialog : public AppDialog {
  Q_OBJECT
 public:
  CropDialog(SettingsCubit& settings, const ImageElement& element, QWidget* parent = nullptr);

  static QCoro::Task<std::optional<Rect>> ask(SettingsCubit& settings, const ImageElement& element,
                                              QWidget* parent);

  const std::optional<Rect>& result() const { return result_; }
  CropFrame& frame() { return frame_; }
  CropCanvas* canvas() const { return canvas_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();

  CropFrame frame_;
  std::optional<Rect> result_;
  CropCanvas* canvas_;
  QLabel* hint_;
  QPushButton* selectAll_;
  QPushButton* cancel_;
  QPushButton* apply_;
};

}  // namespace orbel
