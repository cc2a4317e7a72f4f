#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/one_shot_timer.h"

class QLabel;
class QPushButton;

namespace orbel {

class GrblRuntimeCubit;

// Homing in progress: cannot be dismissed; closes when the machine answers "$H", after 60 s
// without an answer, or when the user stops it (a soft reset). A failed homing is then told in
// an alert.
class HomingDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kTimeout{60};

  HomingDialog(GrblRuntimeCubit& runtime, std::unique_ptr<OneShotTimer> timeout, QWidget* parent = nullptr);
  ~HomingDialog() override;

  // Sends "$H" and shows the dialog.
  void start();
  // The outcome: the answer's ok, false after a time-out or failure, none when stopped.
  std::optional<bool> outcome() const { return outcome_; }

 Q_SIGNALS:
  void finishedHoming(std::optional<bool> outcome);

 protected:
  void reject() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static QCoro::Task<void> run(QPointer<HomingDialog> self, GrblRuntimeCubit* runtime);
  void finish(std::optional<bool> outcome);

  GrblRuntimeCubit& runtime_;
  std::unique_ptr<OneShotTimer> timeout_;
  std::optional<bool> outcome_;
  bool finished_ = false;
  QLabel* text_;
  QPushButton* stop_;
};

// The homing button's action: the dialog, then the error alert when homing failed.
void runHoming(GrblRuntimeCubit& runtime, std::unique_ptr<OneShotTimer> timeout, QWidget* parent);

}  // namespace orbel
