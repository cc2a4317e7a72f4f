#pragma once

#include <QSizeF>
#include <memory>
#include <optional>

#include "core/state/cubit.h"
#include "core/ui/app_dialog.h"
#include "design/geometry/point.h"
#include "design/motion/job_preview_build.h"
#include "design/motion/motion_profile.h"

class QLabel;
class QSlider;
class QTimer;
class QToolButton;

namespace orbel {

class DocumentCubit;
class JobPreviewView;

// Shows the job the design would run, before it runs: every move in its order, travel apart from
// burns, burns shaded by power, with its estimated time. The slider (and Play) moves through the
// job's time so the order of the work can be followed. The program is built and read on the
// worker thread; an edit of the design starts a new build and only the newest result is shown.
class JobPreviewDialog : public AppDialog {
  Q_OBJECT

 public:
  // What the job is built and timed for.
  struct Setup {
    MotionProfile profile = MotionProfile::makerDefault();
    bool profileFromDevice = false;
    Point park;
    std::optional<QSizeF> workArea;
  };

  static constexpr int kSliderSteps = 1000;
  // Play runs the whole job in about this many seconds (never slower than the job itself).
  static constexpr double kPlaySeconds = 12.0;

  JobPreviewDialog(DocumentCubit& doc, SettingsCubit& settings, Setup setup, QWidget* parent = nullptr);
  ~JobPreviewDialog() override;

  bool building() const { return building_; }
  bool playing() const;
  double time() const { return seconds_; }
  const JobTimeline* timeline() const { return timeline_.get(); }
  JobPreviewView* view() const { return view_; }
  // What one tick of Play does after `wallSeconds` of real time.
  void advancePlayback(double wallSeconds);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildBody();
  void rebuild();
  void show(JobPreviewResult result);
  void setTime(double seconds);
  void setPlaying(bool playing);
  void retranslate();
  double total() const;

  DocumentCubit& doc_;
  Setup setup_;
  ListenerHandle docListener_;
  int request_ = 0;
  bool building_ = false;
  std::optional<JobPreviewResult> result_;
  std::shared_ptr<const JobTimeline> timeline_;
  double seconds_ = 0;
  JobPreviewView* view_ = nullptr;
  QLabel* status_ = nullptr;
  QToolButton* play_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  QLabel* travelLegend_ = nullptr;
  QLabel* burnLegend_ = nullptr;
  QLabel* lengths_ = nullptr;
  QLabel* profile_ = nullptr;
  QTimer* playTimer_ = nullptr;
};

}  // namespace orbel
