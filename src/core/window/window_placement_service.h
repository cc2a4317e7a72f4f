#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/one_shot_timer.h"
#include "core/settings/window_placement.h"
#include "core/window/window_rect.h"

class QWidget;

namespace orbel {

// Keeps the main window where the user left it: sets its title, restores the saved placement at
// start-up, reports moves and resizes (debounced) as the last normal frame plus the maximised
// flag, and holds a close until the settings have been flushed.
class WindowPlacementService : public QObject {
  Q_OBJECT
 public:
  struct Options {
    // Quiet time after the last move, resize or state change before the placement is captured.
    std::chrono::milliseconds captureDelay{500};
    // How long a close waits for the flush before it closes anyway.
    std::chrono::milliseconds flushLimit{2000};
    // Makes the capture and the flush-limit timers; Qt timers when empty.
    std::function<std::unique_ptr<OneShotTimer>()> makeTimer;
    // The visible area of every display; the screens' available geometry when empty. May throw.
    std::function<std::vector<WindowRect>()> displays;
  };

  // The window must outlive the service or be destroyed with it.
  explicit WindowPlacementService(QWidget& window);
  WindowPlacementService(QWidget& window, Options options);
  ~WindowPlacementService() override;

  void setTitle(const QString& title);
  // Puts the window on the saved frame, fitted to the displays there are now, or centres it on
  // the first display; then maximises it when it was maximised.
  void restore(const std::optional<WindowPlacement>& saved);
  // From now on every settled move, resize or maximise reaches `onChange`.
  void startTracking(std::function<void(const WindowPlacement&)> onChange);
  // A close hides the window, captures the placement and waits for `flush` (at most the flush
  // limit) before the window really closes and the application ends.
  void enableFlushOnClose(std::function<QCoro::Task<void>()> flush);
  // Asked first on every close request; false refuses the close and nothing else happens.
  void setCloseGuard(std::function<bool()> guard);

  // The last frame the window had while neither maximised nor full screen.
  const std::optional<WindowRect>& lastNormalFrame() const { return lastNormal_; }
  bool closing() const { return closing_; }

  // The visible area of every screen Qt knows, in logical pixels.
  static std::vector<WindowRect> screenRects();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool listen();
  std::vector<WindowRect> displayRects();
  void capture();
  void beginClose();
  // Static and holding only a guarded pointer: a flush that hangs past the limit may end after
  // the service is gone, and must not resume into it.
  static QCoro::Task<void> runFlush(QPointer<WindowPlacementService> service,
                                    std::function<QCoro::Task<void>()> flush);
  void flushEnded(std::optional<QString> failure);
  void finishClose();

  QPointer<QWidget> window_;
  Options options_;
  std::unique_ptr<OneShotTimer> captureTimer_;
  std::unique_ptr<OneShotTimer> flushLimitTimer_;
  std::optional<WindowRect> lastNormal_;
  std::function<void(const WindowPlacement&)> onChange_;
  std::function<QCoro::Task<void>()> flush_;
  std::function<bool()> closeGuard_;
  bool listening_ = false;
  bool closing_ = false;
  bool flushDone_ = false;
  bool reallyClosing_ = false;
};

}  // namespace orbel
