/*
 * Implements the real-time DeviceTimer on Qt: each after() creates a single-shot QTimer owned by
 * this object that deletes itself once it fires, and now() reads one clock shared by the whole
 * process.
 */
#include "connection/device/device_timer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace orbel {

ListenerHandle QtDeviceTimer::after(std::chrono::milliseconds delay, std::function<void()> callback) {
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, callback = std::move(callback)] {
    timer->deleteLater();
    callback();
  });
  timer->start(delay);
  QPointer<QTimer> guard(timer);
  // The QPointer guard lets the handle see whether the timer is gone. Once it has fired,
  // cancelling does nothing.
  return ListenerHandle([guard] {
    if (guard && guard->isActive()) {
      guard->stop();
      guard->deleteLater();
    }
  });
}

std::chrono::milliseconds QtDeviceTimer::now() const {
  static QElapsedTimer clock = [] {
    QElapsedTimer c;
    c.start();
    return c;
  }();
  return std::chrono::milliseconds(clock.elapsed());
}

}  // namespace orbel
