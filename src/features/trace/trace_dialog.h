#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QImage>
#include <vector>

#include "design/geometry/point.h"
#include "design/geometry/vector_path.h"
#include "design/trace/trace_settings.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace orbel {

class TracePreview;

// Settings for turning a picture into outlines, with a live preview traced off the UI thread
// on a reduced copy of the picture: the latest settings win, a stale preview is dropped. The
// full-size trace is the caller's, with the settings chosen here.
class TraceDialog : public QDialog {
  Q_OBJECT

 public:
  // Long side of the picture the preview traces.
  static constexpr int kPreviewLongSide = 480;

  TraceDialog(const QImage& picture, QSizeF outputMm, QWidget* parent = nullptr);
  ~TraceDialog() override;

  TraceSettings settings() const;
  // Outlines of the preview shown now; -1 before the first one arrives.
  int previewOutlineCount() const { return shownCount_; }

 Q_SIGNALS:
  void previewShown();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void requestPreview();
  void startPreview();
  void previewDone();

  QImage preview_;
  Point previewMmPerPixel_;
  QSlider* threshold_;
  QSpinBox* thresholdValue_;
  QSlider* smoothing_;
  QSpinBox* speckle_;
  QCheckBox* invert_;
  TracePreview* view_;
  QLabel* count_;
  QLabel* thresholdLabel_;
  QLabel* smoothingLabel_;
  QLabel* speckleLabel_;
  QDialogButtonBox* buttons_;
  QFutureWatcher<std::vector<VectorPath>> watcher_;
  bool running_ = false;
  bool pending_ = false;
  int shownCount_ = -1;
};

}  // namespace orbel
