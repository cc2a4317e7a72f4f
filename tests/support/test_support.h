#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>

namespace orbel::test {

// Runs the Qt event loop until the task completes (or the time-out passes) and returns its value.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the event loop until the condition holds or the time-out passes; returns the condition.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Processes pending events for the given time.
void pumpEvents(std::chrono::milliseconds duration);

// The lines of a UTF-8 text file (empty when it does not exist).
QStringList readLines(const QString& path);

// The message part of a log line: what follows "] [LEVEL] ".
QString logMessage(const QString& line);

// Sets or unsets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<QByteArray>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  QByteArray name_;
  std::optional<QByteArray> old_;
};

}  // namespace orbel::test

#include "support/test_support_impl.h"
