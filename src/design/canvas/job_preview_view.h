#pragma once

#include <QImage>
#include <QSizeF>
#include <QWidget>
#include <memory>

#include "design/canvas/job_preview_painter.h"
#include "design/motion/job_timeline.h"

namespace orbel {

// Shows a job on its work area as it stands at one moment of its run: what has been travelled and
// burnt by then, and the head. Moving the moment forward only adds the new segments to a cached
// picture, so playing a large raster stays smooth; moving back redraws.
class JobPreviewView : public QWidget {
  Q_OBJECT

 public:
  explicit JobPreviewView(QWidget* parent = nullptr);

  void setTimeline(std::shared_ptr<const JobTimeline> timeline, QSizeF workArea);
  void setTime(double seconds);
  // Colours for a dark or light window; follows the palette by itself.
  void setDark(bool dark);

  double time() const { return seconds_; }
  // Segments fully drawn at this moment (the running one not counted).
  std::size_t segmentsDone() const;
  const JobTimeline* timeline() const { return timeline_.get(); }

  QSize sizeHint() const override { return {640, 480}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void resetCache();

  std::shared_ptr<const JobTimeline> timeline_;
  QSizeF workArea_{150, 150};
  double seconds_ = 0;
  JobPreviewPainter::Colors colors_ = JobPreviewPainter::Colors::of(false);
  QImage cache_;
  std::size_t cached_ = 0;  // segments [0, cached_) are in the cache
};

}  // namespace orbel
