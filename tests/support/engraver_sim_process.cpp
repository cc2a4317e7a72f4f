/*
 * Runs the simulator as a child process and waits for it to print its pseudo-terminal on the first
 * line of standard output, then points a fixed symbolic link at that terminal. Every start kills
 * any earlier process first. Standard error is gathered into one buffer that persists across kills
 * and later starts.
 */
#include "support/engraver_sim_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>

namespace orbel::test {

namespace {
// Serves as the limit for the process to start, for its first line to arrive, and for it to end
// after a kill.
constexpr int kStartLimitMs = 10000;
}

EngraverSimProcess::EngraverSimProcess(QString program) : program_(std::move(program)) {}

EngraverSimProcess::~EngraverSimProcess() {
  kill();
}

QString EngraverSimProcess::defaultProgram() {
#ifdef ENGRAVER_SIM_PROGRAM
  return QStringLiteral(ENGRAVER_SIM_PROGRAM);
#else
  return QStringLiteral("engraver-sim");
#endif
}

QString EngraverSimProcess::start(const QStringList& arguments) {
  kill();
  arguments_ = arguments;
  stderr_.clear();
  process_.setReadChannel(QProcess::StandardOutput);
  process_.start(program_, QStringList{QStringLiteral("--pty")} + arguments);
  if (!process_.waitForStarted(kStartLimitMs)) {
    stderr_ += process_.errorString().toUtf8();
    return {};
  }
  // The first line of standard output is the terminal's path.
  QDeadlineTimer deadline(kStartLimitMs);
  // Waits in slices bounded by the time left on the deadline, at least 1 ms so the wait is never
  // zero or negative. The loop also stops if the process exits.
  while (!process_.canReadLine() && process_.state() == QProcess::Running && !deadline.hasExpired()) {
    process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
  }
  if (!process_.canReadLine()) {
    stderr_ += process_.readAllStandardError();
    kill();
    return {};
  }
  path_ = QString::fromLocal8Bit(process_.readLine().trimmed());
  const QString link = linkPath();
  // The old link is removed first because QFile::link fails when the link name already exists.
  QFile::remove(link);
  QFile::link(path_, link);
  return path_;
}

QString EngraverSimProcess::restart() {
  return start(arguments_);
}

void EngraverSimProcess::kill() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(kStartLimitMs);
  }
  // Saves what is left on standard error before the next start reuses the process object.
  if (process_.isOpen()) stderr_ += process_.readAllStandardError();
  path_.clear();
}

bool EngraverSimProcess::isRunning() const {
  return process_.state() == QProcess::Running;
}

QString EngraverSimProcess::linkPath() const {
  return linkDir_.filePath(QStringLiteral("engraver"));
}

QByteArray EngraverSimProcess::standardError() {
  if (process_.isOpen()) stderr_ += process_.readAllStandardError();
  return stderr_;
}

}  // namespace orbel::test
