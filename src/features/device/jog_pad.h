#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>

#include "connection/protocol/grbl_command_result.h"
#include "core/async/one_shot_timer.h"
#include "core/state/cubit.h"

class QLabel;
class QToolButton;

namespace orbel {

class GrblRuntimeCubit;
class SettingsCubit;

// Four direction buttons around a stop button. A tap (or a short key press of an arrow key while
// the pad has focus) moves one step; holding for half a second starts a continuous jog towards
// the edge of the work area, which releasing stops. Shift takes ten steps at once, Ctrl a tenth.
class JogPad : public QWidget {
  Q_OBJECT

 public:
  enum class Direction { none, up, down, left, right };

  static constexpr std::chrono::milliseconds kHoldDelay{500};

  JogPad(GrblRuntimeCubit& runtime, SettingsCubit& settings,
         std::function<std::unique_ptr<OneShotTimer>()> makeTimer, QWidget* parent = nullptr);
  ~JogPad() override;

  bool continuousRunning() const { return continuous_ != Direction::none; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void press(Direction direction, Qt::KeyboardModifiers modifiers);
  void release(Direction direction);
  void startContinuous();
  void stop();
  void render();
  static QCoro::Task<void> ignore(QCoro::Task<GrblCommandResult> task);
  static QCoro::Task<void> ignoreVoid(QCoro::Task<void> task);

  GrblRuntimeCubit& runtime_;
  SettingsCubit& settings_;
  std::unique_ptr<OneShotTimer> holdTimer_;
  ListenerHandle runtimeListener_;
  Direction pressed_ = Direction::none;
  Direction continuous_ = Direction::none;
  double pressedStep_ = 0;
  bool enabled_ = false;
  QToolButton* up_;
  QToolButton* down_;
  QToolButton* left_;
  QToolButton* right_;
  QToolButton* stop_;
  QLabel* hint_;
};

}  // namespace orbel
