#pragma once

#include <QEvent>
#include <QObject>
#include <exception>

#include "core/crash/crash_handlers.h"

namespace orbel {

// An application class whose event delivery catches what an event handler or timer callback
// throws: the exception is logged and the event loop goes on. Base is QCoreApplication,
// QGuiApplication or QApplication.
template <typename Base>
class CrashGuard : public Base {
 public:
  using Base::Base;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return Base::notify(receiver, event);
    } catch (...) {
      logUncaughtException(std::current_exception());
      return false;
    }
  }
};

}  // namespace orbel
