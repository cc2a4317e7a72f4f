/*
 * Implements the settings store's file operations on the local disk with Qt file classes and
 * std::filesystem, turning each failure into a std::runtime_error through fail. write forces the
 * bytes to disk with fsync or _commit, so that a later replace swaps in a complete file.
 */
#include "core/settings/settings_file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace orbel {

namespace {
[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
  // The message reads "<what> <path>: <reason>", for example "cannot open settings.json: is a
  // directory".
  const QString text = what + QLatin1Char(' ') + path + QStringLiteral(": ") + reason;
  throw std::runtime_error(text.toStdString());
}

std::filesystem::path fsPath(const QString& path) {
  // UTF-16 keeps non-ASCII names intact instead of passing them through the local 8-bit encoding.
  return std::filesystem::path(path.toStdU16String());
}
}  // namespace

std::optional<QByteArray> LocalSettingsFileSystem::read(const QString& path) {
  const QFileInfo info(path);
  // A missing file gives nothing rather than an error; a folder of that name, or a file that
  // cannot be opened, throws.
  if (!info.exists()) return std::nullopt;
  QFile file(path);
  if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
    fail(QStringLiteral("cannot open"), path,
         info.isDir() ? QStringLiteral("is a directory") : file.errorString());
  }
  QByteArray data = file.readAll();
  // readAll reports trouble only through error(), so the error is checked after the read.
  if (file.error() != QFileDevice::NoError) fail(QStringLiteral("cannot read"), path, file.errorString());
  return data;
}

void LocalSettingsFileSystem::makeDirs(const QString& dir) {
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(dir)) fail(QStringLiteral("cannot create folder"), dir, QStringLiteral("mkpath failed"));
}

QCoro::Task<void> LocalSettingsFileSystem::write(QString path, QByteArray data) {
  QFile file(path);
  // Truncate discards any older, longer content under the same name.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    fail(QStringLiteral("cannot open"), path, file.errorString());
  }
  // A short write counts as a failure, as does a failed flush of Qt's buffer to the system.
  if (file.write(data) != data.size() || !file.flush()) {
    fail(QStringLiteral("cannot write"), path, file.errorString());
  }
  // The bytes must be on disk before the rename makes them the settings file.
#ifdef Q_OS_WIN
  const int synced = _commit(file.handle());
#else
  const int synced = ::fsync(file.handle());
#endif
  // errno is read right after the failing call, before anything can overwrite it.
  if (synced != 0) fail(QStringLiteral("cannot sync"), path, QString::fromLocal8Bit(std::strerror(errno)));
  file.close();
  // close can still report an error, which is thrown like the others.
  if (file.error() != QFileDevice::NoError) fail(QStringLiteral("cannot close"), path, file.errorString());
  co_return;
}

void LocalSettingsFileSystem::replace(const QString& from, const QString& to) {
  // rename(2) on POSIX, MoveFileEx with replace on Windows: the target is either the old or the
  // new file, never a mix, whenever the process stops.
  std::error_code error;
  std::filesystem::rename(fsPath(from), fsPath(to), error);
  if (error)
    fail(QStringLiteral("cannot rename ") + from + QStringLiteral(" to"), to,
         QString::fromLocal8Bit(error.message().c_str()));
}

void LocalSettingsFileSystem::removeQuietly(const QString& path) {
  std::error_code ignored;
  // The error_code overload swallows every error, including a missing file.
  std::filesystem::remove(fsPath(path), ignored);
}

bool LocalSettingsFileSystem::exists(const QString& path) {
  std::error_code ignored;
  // A dangling link still occupies the name.
  return std::filesystem::exists(std::filesystem::symlink_status(fsPath(path), ignored));
}

void LocalSettingsFileSystem::removeAll(const QString& path) {
  std::error_code error;
  // remove_all reports nothing for an absent path, so only real failures throw.
  std::filesystem::remove_all(fsPath(path), error);
  if (error) fail(QStringLiteral("cannot remove"), path, QString::fromLocal8Bit(error.message().c_str()));
}

}  // namespace orbel
