/*
 * Keeps the last GrblProfile in memory and in a JSON file whose directory comes from a function.
 * Loading prefers the memory copy and otherwise reads the file, caching what it parsed. Saving
 * updates memory first, then replaces the file. Failures are logged and swallowed, so callers see
 * only an absent profile.
 */
#include "connection/device/grbl_profile_cache.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <exception>

#include "core/logging/app_logger.h"
#include "core/paths/app_paths.h"

namespace orbel {

GrblProfileCache& GrblProfileCache::instance() {
  // A function-local static, built once on first use. The lambda runs at each load and save, so
  // the directory follows whether AppPaths is initialised at that moment.
  static GrblProfileCache cache(
      [] { return AppPaths::isInitialized() ? AppPaths::dataDir() : AppPaths::platformDataDir(); });
  return cache;
}

GrblProfileCache::GrblProfileCache(DirectoryFunction directory) : directory_(std::move(directory)) {}

QCoro::Task<std::optional<GrblProfile>> GrblProfileCache::load() {
  co_return loadNow();
}

QCoro::Task<void> GrblProfileCache::save(GrblProfile profile) {
  saveNow(profile);
  co_return;
}

std::optional<GrblProfile> GrblProfileCache::loadNow() {
  if (current_) return current_;
  AppLogger& log = AppLogger::instance();
  QString dir;
  try {
    dir = directory_();
  } catch (const std::exception& e) {
    log.warning(QStringLiteral("[设备参数] 取不到存储目录: ") + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
  try {
    QFile file(QDir(dir).filePath(QLatin1String(kFileName)));
    // A missing file is the normal first run: none, without a warning.
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    const GrblProfile profile = GrblProfile::fromJson(file.readAll());
    // Only a successful read is cached; after a failure the next load tries the file again.
    current_ = profile;
    log.info(QStringLiteral("[设备参数] 读到上次的值：") + profile.toString());
    return profile;
  } catch (const std::exception& e) {
    log.warning(QStringLiteral("[设备参数] 读取失败: ") + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

void GrblProfileCache::saveNow(const GrblProfile& profile) {
  // Set before anything that can throw, so the in-memory profile stays current even when the
  // directory or the write fails.
  current_ = profile;
  try {
    const QString dir = directory_();
    if (!QDir().mkpath(dir)) throw std::runtime_error("cannot create " + dir.toStdString());
    // QSaveFile writes beside the target and moves it over in one step.
    QSaveFile file(QDir(dir).filePath(QLatin1String(kFileName)));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
    const QByteArray text = profile.toJson();
    // A short write counts as failure; when commit fails, QSaveFile leaves the old file in place.
    if (file.write(text) != text.size() || !file.commit())
      throw std::runtime_error(file.errorString().toStdString());
  } catch (const std::exception& e) {
    AppLogger::instance().warning(QStringLiteral("[设备参数] 写入失败: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace orbel
