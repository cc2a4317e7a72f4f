#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

#include "core/state/cubit.h"
#include "features/job/job_flows.h"
#include "features/job/position_preview_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace orbel {

class OneShotTimer;

// Shows on the workpiece where a job will land: the head traces the bounding rectangle of the
// chosen elements with a weak beam, again and again, while the user moves or resizes them from
// here (arrows, arrow keys, typed geometry). Each change restarts the trace; closing the dialog
// stops it, and so the beam goes off.
class PositionPreviewDialog : public QDialog {
  Q_OBJECT
 public:
  PositionPreviewDialog(const JobContext& context, std::vector<QString> ids, QWidget* parent = nullptr);
  ~PositionPreviewDialog() override;

  // Every element of the output groups; a short note when there are none.
  static void previewOutputElements(const JobContext& context, QWidget* parent);
  // Opens the dialog for these elements; it deletes itself when closed.
  static PositionPreviewDialog* present(const JobContext& context, const std::vector<QString>& ids,
                                        QWidget* parent);

  const PositionPreviewRules::Values& values() const { return values_; }
  bool starting() const { return starting_; }

  // Moves the elements by one step in a direction (clamped to the work area) and restarts the trace.
  void nudge(int dx, int dy);
  void startTrace();
  void stopTrace();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<void> runTrace();
  void commitGeometry(bool restart);
  void refreshFields();
  void refreshArrows();
  void renderAction();
  void setStep(double step);
  bool geometryFocused() const;

  JobContext context_;
  std::vector<QString> ids_;
  PositionPreviewRules::Values values_;
  bool starting_ = false;
  bool outOfRangeAccepted_ = false;
  bool closed_ = false;
  std::unique_ptr<OneShotTimer> startingTimer_;
  QLineEdit* x_;
  QLineEdit* y_;
  QLineEdit* w_;
  QLineEdit* h_;
  QLineEdit* loops_;
  QLineEdit* feed_;
  QSlider* feedSlider_;
  QSlider* powerSlider_;
  QLabel* powerValue_;
  QRadioButton* cw_;
  QRadioButton* ccw_;
  QToolButton* up_;
  QToolButton* down_;
  QToolButton* left_;
  QToolButton* right_;
  QToolButton* step_;
  QPushButton* action_;
  ListenerHandle runtimeListener_;
  ListenerHandle docListener_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace orbel
