/*
 * Ties a QWidget to its saved placement through an event filter. restore applies the resolver's
 * frame at start-up; after startTracking, moves, resizes and state changes start the capture
 * timer, and capture reports the last normal frame with the maximised flag. Closes pass through
 * the optional guard; with a flush set, a close is held, the window hidden and captured, and the
 * flush raced against flushLimitTimer_, whichever ends first queueing finishClose, which sets
 * reallyClosing_ so the filter lets the final close through. window_ is a QPointer, so every use
 * checks for a destroyed window.
 */
#include "core/window/window_placement_service.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "core/window/window_placement_resolver.h"

namespace orbel {

namespace {

const QString kWindowGone = QStringLiteral("窗口已不存在");

// Rethrows only to read the message: what() for std::exception, a fixed text for anything else.
QString describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("未知错误");
  }
}

void warn(const QString& message) {
  AppLogger::instance().warning(message);
}

// Width and height are rounded from the double sizes, not derived from rounded right and bottom
// edges.
QRect toQRect(const WindowRect& rect) {
  const int left = qRound(rect.left);
  const int top = qRound(rect.top);
  return {left, top, qRound(rect.width()), qRound(rect.height())};
}

WindowRect toWindowRect(const QRect& rect) {
  return WindowRect::fromSize(rect.x(), rect.y(), rect.width(), rect.height());
}

}  // namespace

WindowPlacementService::WindowPlacementService(QWidget& window) : WindowPlacementService(window, Options{}) {}

// Empty options are filled with defaults first so later code calls them unchecked; both timers are
// made once here.
WindowPlacementService::WindowPlacementService(QWidget& window, Options options)
    : window_(&window), options_(std::move(options)) {
  if (!options_.makeTimer) options_.makeTimer = [] { return std::make_unique<QtOneShotTimer>(); };
  if (!options_.displays) options_.displays = &WindowPlacementService::screenRects;
  captureTimer_ = options_.makeTimer();
  flushLimitTimer_ = options_.makeTimer();
}

WindowPlacementService::~WindowPlacementService() {
  // Only when the filter was installed and the window still exists.
  if (listening_ && window_) window_->removeEventFilter(this);
}

std::vector<WindowRect> WindowPlacementService::screenRects() {
  std::vector<WindowRect> rects;
  for (const QScreen* screen : QGuiApplication::screens()) {
    QRect area = screen->availableGeometry();
    // Falls back to the whole screen when the available area is empty.
    if (area.isEmpty()) area = screen->geometry();
    rects.push_back(toWindowRect(area));
  }
  return rects;
}

void WindowPlacementService::setTitle(const QString& title) {
  if (!window_) {
    warn(QStringLiteral("[窗口] 设置标题失败: ") + kWindowGone);
    return;
  }
  window_->setWindowTitle(title);
}

std::vector<WindowRect> WindowPlacementService::displayRects() {
  try {
    // A throwing provider yields no displays; resolve and centered then both give nothing and the
    // window keeps its own geometry.
    return options_.displays();
  } catch (...) {
    warn(QStringLiteral("[窗口] 无法枚举显示器: ") + describe(std::current_exception()));
    return {};
  }
}

void WindowPlacementService::restore(const std::optional<WindowPlacement>& saved) {
  try {
    if (!window_) throw std::runtime_error(kWindowGone.toStdString());
    const std::vector<WindowRect> displays = displayRects();
    const std::optional<WindowRect> savedFrame =
        saved ? std::optional<WindowRect>(WindowRect::of(*saved)) : std::nullopt;
    std::optional<WindowRect> frame = WindowPlacementResolver::resolve(savedFrame, displays);
    if (!frame) {
      frame = WindowPlacementResolver::centered(
          displays.empty() ? std::nullopt : std::optional<WindowRect>(displays.front()));
    }
    if (frame) {
      window_->setGeometry(toQRect(*frame));
      // Seeds the last normal frame, so a capture while maximised still has a frame to report.
      lastNormal_ = frame;
    }
    // Logged only when a saved frame existed and the result differs, including when nothing could
    // be placed.
    if (savedFrame && frame != savedFrame) {
      AppLogger::instance().info(QStringLiteral("[窗口] 上次位置不可用或需调整，改用 ") +
                                 (frame ? frame->describe() : QStringLiteral("系统默认")) +
                                 QStringLiteral("（原 ") + savedFrame->describe() + QStringLiteral("）"));
    }
    // Maximised after the geometry is set, so the restored frame lies underneath it.
    if (saved && saved->maximized) window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
  } catch (...) {
    warn(QStringLiteral("[窗口] 恢复位置失败，用系统默认: ") + describe(std::current_exception()));
  }
}

// Idempotent; shared by the three setters, so any of them installs the filter once.
bool WindowPlacementService::listen() {
  if (listening_) return true;
  if (!window_) {
    warn(QStringLiteral("[窗口] 无法监听窗口事件: ") + kWindowGone);
    return false;
  }
  window_->installEventFilter(this);
  listening_ = true;
  return true;
}

void WindowPlacementService::startTracking(std::function<void(const WindowPlacement&)> onChange) {
  onChange_ = std::move(onChange);
  listen();
}

void WindowPlacementService::enableFlushOnClose(std::function<QCoro::Task<void>()> flush) {
  flush_ = std::move(flush);
  // The close is held by the same event filter that follows moves; without it nothing holds it.
  if (!listen()) {
    flush_ = nullptr;
    warn(QStringLiteral("[窗口] 无法拦截关闭事件，跳过退出前落盘: ") + kWindowGone);
  }
}

void WindowPlacementService::setCloseGuard(std::function<bool()> guard) {
  closeGuard_ = std::move(guard);
  listen();
}

bool WindowPlacementService::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_.data()) return false;
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
      // Returns false so the window still handles the event; no capture is started once closing,
      // since beginClose captures itself.
      if (!closing_) captureTimer_->start(options_.captureDelay, [this] { capture(); });
      return false;
    case QEvent::Close:
      break;
    default:
      return false;
  }

  // The close issued by finishClose passes through.
  if (reallyClosing_) return false;
  // Repeated close requests while the flush runs are swallowed.
  if (closing_) {
    event->ignore();
    return true;
  }
  if (closeGuard_) {
    bool allowed = false;
    try {
      // An exception leaves allowed false, so the close is refused.
      allowed = closeGuard_();
    } catch (...) {
      // Whatever the guard protects (a running job) is worth more than closing at once.
      AppLogger::instance().error(QStringLiteral("[窗口] 关闭确认出错，窗口保留"),
                                  describe(std::current_exception()));
    }
    if (!allowed) {
      event->ignore();
      return true;
    }
  }
  // Without a flush the guarded close proceeds normally.
  if (!flush_) return false;
  event->ignore();
  beginClose();
  return true;
}

void WindowPlacementService::capture() {
  try {
    if (!window_) throw std::runtime_error(kWindowGone.toStdString());
    const Qt::WindowStates state = window_->windowState();
    const bool maximized = state.testFlag(Qt::WindowMaximized);
    const bool fullScreen = state.testFlag(Qt::WindowFullScreen);
    // A minimised window's frame says nothing about where it should reopen either.
    if (!maximized && !fullScreen && !state.testFlag(Qt::WindowMinimized)) {
      lastNormal_ = toWindowRect(window_->geometry());
    }
    // Nothing is reported before any frame is known.
    if (lastNormal_ && onChange_) onChange_(lastNormal_->withMaximized(maximized));
  } catch (...) {
    warn(QStringLiteral("[窗口] 读取窗口几何失败: ") + describe(std::current_exception()));
  }
}

void WindowPlacementService::beginClose() {
  // Set before hiding, so events from hide() do not start the capture timer.
  closing_ = true;
  if (window_) {
    window_->hide();
  } else {
    warn(QStringLiteral("[窗口] 关闭前隐藏失败: ") + kWindowGone);
  }
  // A pending capture is dropped and done now, so onChange sees the final placement before the
  // flush starts.
  captureTimer_->stop();
  capture();
  // Started before the flush, so a flush that ends at once still stops it; on expiry the failure
  // reads e.g. "2000ms".
  flushLimitTimer_->start(options_.flushLimit, [this] {
    flushEnded(QStringLiteral("等待超过 ") + QString::number(options_.flushLimit.count()) +
               QStringLiteral("ms"));
  });
  runDetached(runFlush(this, flush_));
}

QCoro::Task<void> WindowPlacementService::runFlush(QPointer<WindowPlacementService> service,
                                                   std::function<QCoro::Task<void>()> flush) {
  std::optional<QString> failure;
  try {
    co_await flush();
  } catch (...) {
    failure = describe(std::current_exception());
  }
  // The service may be gone if the flush outlasted the limit and the close completed.
  if (service) service->flushEnded(std::move(failure));
}

void WindowPlacementService::flushEnded(std::optional<QString> failure) {
  // The flush and the limit timer race; only the first to end proceeds.
  if (flushDone_) return;
  flushDone_ = true;
  flushLimitTimer_->stop();
  if (failure) warn(QStringLiteral("[窗口] 退出前落盘失败: ") + *failure);
  // Queued: the flush may have ended inside the close event being held, and a close from within
  // a close is ignored.
  QTimer::singleShot(0, this, [this] { finishClose(); });
}

void WindowPlacementService::finishClose() {
  // Set before close() so eventFilter lets this close through; close() returns false when refused.
  reallyClosing_ = true;
  if (!window_) {
    AppLogger::instance().error(QStringLiteral("[窗口] destroy 失败"), kWindowGone);
  } else if (!window_->close()) {
    AppLogger::instance().error(QStringLiteral("[窗口] destroy 失败"), QStringLiteral("关闭被拒绝"));
  }
  // Qt ends the application only when a visible window closes, and this one was hidden at the
  // start of the close; a hidden, unreachable program must not be left running either.
  if (QGuiApplication::quitOnLastWindowClosed() && (!window_ || window_->testAttribute(Qt::WA_QuitOnClose))) {
    QCoreApplication::quit();
  }
}

}  // namespace orbel
