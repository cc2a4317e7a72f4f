#pragma once

#include <QString>

namespace orbel {

enum class LogLevel { debug = 0, info = 1, warning = 2, error = 3 };

// The level's text inside a log line ("DEBUG", "INFO", "WARN", "ERROR").
inline const char* logLevelTag(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return "DEBUG";
    case LogLevel::info:
      return "INFO";
    case LogLevel::warning:
      return "WARN";
    case LogLevel::error:
      return "ERROR";
  }
  return "INFO";
}

// "LogLevel." followed by the member name.
inline QString toString(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return QStringLiteral("LogLevel.debug");
    case LogLevel::info:
      return QStringLiteral("LogLevel.info");
    case LogLevel::warning:
      return QStringLiteral("LogLevel.warning");
    case LogLevel::error:
      return QStringLiteral("LogLevel.error");
  }
  return {};
}

}  // namespace orbel
