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

// Sanitizer settings built into every test binary: stop at the first report, with the
// suppressions for the libraries below Qt and the one known QCoro report.
extern "C" {
__attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "detect_leaks=1:halt_on_error=1:strict_string_checks=1";
}
__attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  return "print_suppressions=0:suppressions=" ORBEL_TEST_SUPPORT_DIR "/lsan.supp";
}
__attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1:suppressions=" ORBEL_TEST_SUPPORT_DIR "/ubsan.supp";
}
}

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TestApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
