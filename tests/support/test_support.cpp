/*
 * Helpers for tests that drive Qt code without a running event loop. waitUntil and pumpEvents call
 * QCoreApplication::processEvents in a loop with a 1 ms sleep between passes. readLines and
 * logMessage pick apart text files the code under test writes. ScopedEnv saves an environment
 * variable, replaces or removes it, and puts the saved state back when destroyed.
 */
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace orbel::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    // On time-out the condition is checked once more, so a change made by the last round of events
    // still counts.
    if (timer.elapsed() > timeout.count()) return condition();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

void pumpEvents(std::chrono::milliseconds duration) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < duration.count()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

QStringList readLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  // A trailing newline would leave an empty last entry, which is dropped: "a\nb\n" gives two
  // lines, not three.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QString logMessage(const QString& line) {
  const qsizetype close = line.indexOf(QStringLiteral("] ["));
  if (close < 0) return line;
  // For "[t] [INFO] msg", close points at "] [", the search starts past it inside "INFO", and end
  // + 2 skips "] " to give "msg"; a line missing either marker comes back whole.
  const qsizetype end = line.indexOf(QStringLiteral("] "), close + 3);
  return end < 0 ? line : line.mid(end + 2);
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<QByteArray>& value) : name_(name) {
  // old_ stays empty when the variable was unset, so the destructor unsets it instead of setting
  // it to an empty value.
  if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
  if (value) {
    qputenv(name, *value);
  } else {
    qunsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    qputenv(name_.constData(), *old_);
  } else {
    qunsetenv(name_.constData());
  }
}

}  // namespace orbel::test
