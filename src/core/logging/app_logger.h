#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "core/logging/log_level.h"

namespace orbel {

// The one process-wide log: a plain UTF-8 file, one line a message, every line on disk when
// the call returns. Until init() has run, messages are accepted and dropped.
class AppLogger {
 public:
  static constexpr qint64 kRotateAboveBytes = 5'242'880;

  static AppLogger& instance();

  // Prepares <base>/logs/ruva.log, rotating it if it is larger than 5 MiB, and writes the
  // start banner. A file that passes the limit while the program runs is rotated the same way
  // after the line that took it past, so a long session keeps at most two files of about 5 MiB. Base is
  // AppPaths' data directory, or the platform's one when that is not initialised. Throws std::runtime_error
  // when the log folder cannot be created; a rotation that fails only leaves the old file in use (with one
  // warning line).
  void init();
  // Same, with an explicit base directory (tests, and callers that know it).
  void initAt(const QString& baseDir);

  void debug(const QString& message) { log(LogLevel::debug, message); }
  void info(const QString& message) { log(LogLevel::info, message); }
  void warning(const QString& message) { log(LogLevel::warning, message); }
  // Appends " :: " + error when given, and a line break + the stack trace when given.
  void error(const QString& message, const std::optional<QString>& error = std::nullopt,
             const std::optional<QString>& stackTrace = std::nullopt);

  void log(LogLevel level, const QString& message);
  bool isEnabled(LogLevel level) const { return static_cast<int>(level) >= static_cast<int>(minLevel_); }

  // Set by the settings holder from the verbose switch, never by the logger itself.
  void setMinLevel(LogLevel level) { minLevel_ = level; }
  LogLevel minLevel() const { return minLevel_; }

  std::optional<QString> logFilePath() const { return logFilePath_; }

  // Opens the folder of the log file in the system file manager (explorer on Windows,
  // xdg-open elsewhere). A failure is logged, never shown; nothing happens before init().
  QCoro::Task<void> openLogDir();
  void setFileManagerForTesting(QString program) { fileManager_ = std::move(program); }

  // The local time as written in a line: 2026-12-15T09:15:02.417, with three more digits of
  // microseconds when they are not zero.
  static QString formatTimestamp(const QDateTime& localTime, int microsWithinMilli);

  // Forgets the log file and resets the level and the size limit: for tests that run init more
  // than once.
  void resetForTesting();
  // The size above which the file is rotated (kRotateAboveBytes unless a test sets another).
  void setRotateAboveBytesForTesting(qint64 bytes) { rotateAboveBytes_ = bytes; }
  // Replaces the clock for tests (local time plus the microseconds within the millisecond).
  void setClockForTesting(std::function<std::pair<QDateTime, int>()> clock) { clock_ = std::move(clock); }

 private:
  AppLogger() = default;
  void append(const QByteArray& line);
  // Moves the file to ".old" (replacing the one there); an empty text on success, else why not.
  QString rotate();

  LogLevel minLevel_ = LogLevel::info;
  qint64 rotateAboveBytes_ = kRotateAboveBytes;
  // A rotation failed during this session: the file is kept in use and not tried again.
  bool rotationFailed_ = false;
  std::optional<QString> logFilePath_;
  std::function<std::pair<QDateTime, int>()> clock_;
  QString fileManager_;
};

}  // namespace orbel
