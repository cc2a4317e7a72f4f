// Test entry: a Qt application object (the event loop, timers and coroutines need one) with the
// same crash guard as the program, and the offscreen platform unless the caller chose one.
#include <gtest/gtest.h>

#include <QtGlobal>

#include "core/crash/crash_guard.h"

#ifdef ORBEL_TEST_WIDGETS
#include <QApplication>
using TestApplication = orbel::CrashGuard<QApplication>;
#else
#include <QGuiApplication>
using TestApplication = orbel::CrashGuard<QGuiApplication>;
#endif

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TestApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
