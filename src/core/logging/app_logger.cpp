#include "core/logging/app_logger.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <chrono>
#include <stdexcept>

#include "core/paths/app_paths.h"

namespace orbel {

AppLogger& AppLogger::instance() {
  static AppLogger logger;
  return logger;
}

void AppLogger::init() {
  initAt(AppPaths::isInitialized() ? AppPaths::dataDir() : AppPaths::platformDataDir());
}

void AppLogger::initAt(const QString& baseDir) {
  const QString logDir = QDir(baseDir).filePath(QStringLiteral("logs"));
  if (!QDir().mkpath(logDir)) {
    throw std::runtime_error(QString(QStringLiteral("cannot create log folder ") + logDir).toStdString());
  }
  const QString path = QDir(logDir).filePath(QStringLiteral("ruva.log"));

  // A failed rotation must not keep the program from starting: the old file stays in use and
  // the failure is reported once logging works.
  logFilePath_ = path;
  rotationFailed_ = false;
  QString rotationFailure;
  const QFileInfo existing(path);
  if (existing.exists() && existing.size() > rotateAboveBytes_) rotationFailure = rotate();
  rotationFailed_ = !rotationFailure.isEmpty();

  info(QStringLiteral("════════ 日志系统启动 ════════"));
  if (!rotationFailure.isEmpty()) {
    warning(QStringLiteral("[启动] 日志轮转失败，继续写入原日志文件: ") + rotationFailure);
  }
}

void AppLogger::error(const QString& message, const std::optional<QString>& error,
                      const std::optional<QString>& stackTrace) {
  if (!isEnabled(LogLevel::error)) return;
  QString text = message;
  if (error) text += QStringLiteral(" :: ") + *error;
  if (stackTrace) text += QLatin1Char('\n') + *stackTrace;
  log(LogLevel::error, text);
}

void AppLogger::log(LogLevel level, const QString& message) {
  if (!isEnabled(level)) return;  // before any formatting: debug tracing costs only this test
  if (!logFilePath_) return;
  std::pair<QDateTime, int> now;
  if (clock_) {
    now = clock_();
  } else {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    now = {QDateTime::fromMSecsSinceEpoch(micros / 1000), static_cast<int>(micros % 1000)};
  }
  const QString line = QLatin1Char('[') + formatTimestamp(now.first, now.second) + QStringLiteral("] [") +
                       QLatin1String(logLevelTag(level)) + QStringLiteral("] ") + message + QLatin1Char('\n');
  append(line.toUtf8());
}

QString AppLogger::formatTimestamp(const QDateTime& localTime, int microsWithinMilli) {
  QString text = localTime.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (microsWithinMilli != 0) text += QStringLiteral("%1").arg(microsWithinMilli, 3, 10, QLatin1Char('0'));
  return text;
}

QString AppLogger::rotate() {
  const QString path = *logFilePath_;
  const QString old = path + QStringLiteral(".old");
  if (QFile::exists(old) && !QFile::remove(old)) return QStringLiteral("无法删除 ") + old;
  if (!QFile::rename(path, old)) return QStringLiteral("无法改名为 ") + old;
  return {};
}

void AppLogger::append(const QByteArray& line) {
  // Open, append, flush, close for every line; any failure loses this line only.
  QFile file(*logFilePath_);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  file.write(line);
  file.flush();
  const qint64 size = file.size();
  file.close();
  if (size <= rotateAboveBytes_ || rotationFailed_) return;
  // The next line starts the new file; a failure is written once and not retried each line.
  if (const QString failure = rotate(); !failure.isEmpty()) {
    rotationFailed_ = true;
    warning(QStringLiteral("[启动] 日志轮转失败，继续写入原日志文件: ") + failure);
  }
}

QCoro::Task<void> AppLogger::openLogDir() {
  if (!logFilePath_) co_return;
  const QString folder = QFileInfo(*logFilePath_).absolutePath();
  QString program = fileManager_;
  if (program.isEmpty()) {
#ifdef Q_OS_WIN
    program = QStringLiteral("explorer");
#else
    program = QStringLiteral("xdg-open");
#endif
  }
  auto process = std::make_unique<QProcess>();
  process->setProgram(program);
  process->setArguments({QDir::toNativeSeparators(folder)});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start();
  // Starting ends in Running or, for a missing program, NotRunning with FailedToStart.
  if (process->state() == QProcess::Starting) {
    co_await qCoro(process.get(), &QProcess::stateChanged, std::chrono::seconds(10));
  }
  if (process->error() == QProcess::FailedToStart) {
    error(QStringLiteral("打开日志目录失败"), process->errorString());
    co_return;
  }
  if (process->state() != QProcess::NotRunning) {
    co_await qCoro(process.get(), &QProcess::finished, std::chrono::minutes(1));
  }
  if (process->state() != QProcess::NotRunning) {
    // Some file managers stay in the foreground: let it run, and free the handle when it ends.
    QProcess* running = process.release();
    QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    co_return;
  }
  if (process->exitStatus() == QProcess::CrashExit) {
    error(QStringLiteral("打开日志目录失败"), process->errorString());
#ifndef Q_OS_WIN
  } else if (process->exitCode() != 0) {
    // explorer answers 1 even when it opened the folder, so only other platforms judge the code.
    error(QStringLiteral("打开日志目录失败"),
          program + QStringLiteral(" exit code ") + QString::number(process->exitCode()));
#endif
  }
}

void AppLogger::resetForTesting() {
  logFilePath_.reset();
  rotateAboveBytes_ = kRotateAboveBytes;
  rotationFailed_ = false;
  minLevel_ = LogLevel::info;
  clock_ = nullptr;
  fileManager_.clear();
}

}  // namespace orbel
