/*
 * Routes Qt warning, critical and fatal messages and uncaught exceptions into the application log.
 * installCrashHandlers puts messageHandler in front of the handler installed before it and keeps
 * that handler in gPrevious, so every message still reaches it; the testing call restores it.
 * Fatal messages and uncaught exceptions are logged with a demangled stack from currentStackTrace,
 * which only glibc builds fill in; other messages get one line.
 */
#include "core/crash/crash_handlers.h"

#include <QtGlobal>
#include <cstdlib>
#include <memory>

#include "core/logging/app_logger.h"

#if defined(__GLIBC__)
#include <cxxabi.h>
#include <execinfo.h>
#endif

namespace orbel {

namespace {

QtMessageHandler gPrevious = nullptr;
bool gInstalled = false;
// Kept per thread, so a report in progress on one thread does not silence another thread's
// reports.
thread_local bool gInHandler = false;

const char* typeName(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return "debug";
    case QtInfoMsg:
      return "info";
    case QtWarningMsg:
      return "warning";
    case QtCriticalMsg:
      return "critical";
    case QtFatalMsg:
      return "fatal";
  }
  return "?";
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Debug and info messages are not logged here; they only pass on to the previous handler.
  const bool report = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
  // Writing the log may itself warn (a file error); never recurse into ourselves.
  if (report && !gInHandler) {
    gInHandler = true;
    AppLogger& log = AppLogger::instance();
    const QString where = QStringLiteral("%1:%2 %3")
                              .arg(QString::fromUtf8(context.file ? context.file : "?"))
                              .arg(context.line)
                              .arg(QString::fromUtf8(context.function ? context.function : "?"));
    const QString details = QString::fromUtf8(typeName(type)) + QStringLiteral(" [") +
                            QString::fromUtf8(context.category ? context.category : "default") +
                            QStringLiteral("] ") + message;
    if (type == QtFatalMsg) {
      // The argument 2 drops the backtrace frames of currentStackTrace and this handler.
      log.error(QStringLiteral("[崩溃] UI 异常"), message, currentStackTrace(2));
      log.error(QStringLiteral("[崩溃] UI 详情: ") + details);
      if (context.file || context.function) log.error(QStringLiteral("[崩溃] UI 附加: ") + where);
    } else {
      // Reported and survived: one line, no stack.
      const QString suffix =
          context.file || context.function ? QStringLiteral(" (") + where + QLatin1Char(')') : QString();
      log.log(type == QtCriticalMsg ? LogLevel::error : LogLevel::warning,
              QStringLiteral("[Qt] ") + details + suffix);
    }
    gInHandler = false;
  }
  if (gPrevious) {
    gPrevious(type, context, message);
  } else if (type == QtFatalMsg) {
    std::abort();
  }
}

}  // namespace

void installCrashHandlers() {
  // Without this guard, a second install would store this handler as gPrevious and call itself for
  // every message.
  if (gInstalled) return;
  gInstalled = true;
  gPrevious = qInstallMessageHandler(messageHandler);
}

void uninstallCrashHandlersForTesting() {
  if (!gInstalled) return;
  qInstallMessageHandler(gPrevious);
  gPrevious = nullptr;
  gInstalled = false;
}

QString describeException(std::exception_ptr error) {
  if (!error) return QStringLiteral("(无异常)");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("未知异常");
  }
}

void logUncaughtException(std::exception_ptr error) {
  AppLogger::instance().error(QStringLiteral("[崩溃] 未捕获异常"), describeException(error),
                              currentStackTrace(2));
}

QString currentStackTrace(int skipFrames) {
#if defined(__GLIBC__)
  void* frames[64];
  const int count = backtrace(frames, 64);
  // backtrace_symbols returns one malloc'd block, which the unique_ptr frees; when it returns
  // null, the trace is empty.
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
  if (!symbols) return {};
  QStringList lines;
  for (int i = skipFrames; i < count; ++i) {
    QString line = QString::fromLocal8Bit(symbols.get()[i]);
    // "binary(mangled+0x12) [0x...]": demangle the name where possible.
    const qsizetype open = line.indexOf(QLatin1Char('('));
    // For example, "app(_ZN5orbel3fooEv+0x12) [0x4011]" has '(' at 3 and '+' at 19, so the 15
    // characters between them demangle to orbel::foo() in place. A frame such as "app(+0x12)"
    // fails plus > open + 1 and stays raw.
    const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
    if (open >= 0 && plus > open + 1) {
      const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
      int status = 0;
      std::unique_ptr<char, decltype(&std::free)> name(
          abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
      if (status == 0 && name) line.replace(open + 1, plus - open - 1, QString::fromUtf8(name.get()));
    }
    // Frames are numbered from 0 starting after the skipped ones.
    lines << QStringLiteral("#%1 %2").arg(i - skipFrames).arg(line);
  }
  return lines.join(QLatin1Char('\n'));
#else
  Q_UNUSED(skipFrames);
  return {};
#endif
}

}  // namespace orbel
