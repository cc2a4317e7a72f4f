/*
 * Loads the settings file once when the store opens, then writes it back on a delayed or explicit
 * request. open and openAt read and decode the file, moving an undecodable one aside. save records
 * the newest state and restarts a one-shot timer; its expiry or a flush runs writeLatest. Writes
 * are serialised by a turn: writing_ marks one in progress, and waiters_ queues the rest, which
 * endTurn resumes in order through a temporary file.
 */
#include "core/settings/settings_store.h"

#include <QDir>
#include <QFileInfo>

#include "core/async/detached.h"
#include "core/logging/app_logger.h"
#include "core/paths/app_paths.h"
#include "core/settings/settings_json.h"

namespace orbel {

std::optional<QString> SettingsStore::defaultFilePath() {
  // A throw from AppPaths is treated as having no location, so the store runs without a file.
  try {
    const QString dir = AppPaths::isInitialized() ? AppPaths::dataDir() : AppPaths::platformDataDir();
    if (dir.isEmpty()) return std::nullopt;
    return QDir(dir).filePath(QString::fromLatin1(kFileName));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

QCoro::Task<std::unique_ptr<SettingsStore>> SettingsStore::open(Services services) {
  co_return co_await openAt(defaultFilePath(), std::move(services));
}

QCoro::Task<std::unique_ptr<SettingsStore>> SettingsStore::openAt(std::optional<QString> filePath,
                                                                  Services services) {
  if (!services.files) services.files = std::make_unique<LocalSettingsFileSystem>();
  // A five-minute delay need not be precise; a coarse timer saves wake-ups.
  if (!services.timer) services.timer = std::make_unique<QtOneShotTimer>(Qt::CoarseTimer);
  AppLogger& log = AppLogger::instance();
  SettingsState loaded;
  std::optional<QString> unreadable;
  if (filePath) {
    bool readable = true;
    try {
      // A read giving none counts as a missing file: the defaults are used and nothing is moved
      // aside.
      if (std::optional<QByteArray> bytes = services.files->read(*filePath)) {
        std::optional<SettingsState> decoded = SettingsJson::tryDecodeFile(*bytes, *filePath);
        readable = decoded.has_value();
        if (decoded) loaded = std::move(*decoded);
      }
    } catch (const std::exception& e) {
      readable = false;
      log.warning(QStringLiteral("[设置] 读取失败，用默认值: ") + QString::fromUtf8(e.what()));
    }
    if (!readable) {
      // The user's settings are in that file, even if this version cannot read them: keep it.
      try {
        unreadable = moveAside(*services.files, *filePath);
        log.warning(QStringLiteral("[设置] 读不了的设置文件已移到 ") + *unreadable);
      } catch (const std::exception& e) {
        // The file stays where it is and filePath is dropped, so writeState never writes over it
        // this run.
        unreadable = *filePath;
        filePath.reset();
        log.warning(QStringLiteral("[设置] 读不了的设置文件无法移开，本次运行不写设置文件: ") +
                    QString::fromUtf8(e.what()));
      }
    }
  }
  auto store = std::unique_ptr<SettingsStore>(
      new SettingsStore(std::move(filePath), std::move(loaded), std::move(services)));
  store->unreadableBackup_ = std::move(unreadable);
  co_return store;
}

QString SettingsStore::moveAside(SettingsFileSystem& files, const QString& path) {
  const QString newest = path + QStringLiteral(".unreadable");
  const auto generation = [&](int n) {
    return n == 0 ? newest : newest + QLatin1Char('.') + QString::number(n);
  };
  // With three kept, .unreadable.2 is removed, .1 moves to .2 and the bare .unreadable to .1, then
  // the file takes .unreadable.
  files.removeAll(generation(kUnreadableKept - 1));
  for (int n = kUnreadableKept - 2; n >= 0; --n) {
    if (files.exists(generation(n))) files.replace(generation(n), generation(n + 1));
  }
  files.replace(path, newest);
  return newest;
}

SettingsStore::SettingsStore(std::optional<QString> filePath, SettingsState loaded, Services services)
    : filePath_(std::move(filePath)),
      latest_(std::move(loaded)),
      files_(std::move(services.files)),
      timer_(std::move(services.timer)) {}

SettingsStore::~SettingsStore() {
  // Stops the timer so its callback, which captures this, cannot run after the store is gone.
  timer_->stop();
}

void SettingsStore::save(const SettingsState& state) {
  latest_ = state;
  // Stopping first makes each save restart the full delay, so a burst of saves ends in one write.
  timer_->stop();
  timer_->start(kWriteDelay, [this] { runDetached(writeLatest()); });
}

QCoro::Task<void> SettingsStore::flush() {
  timer_->stop();
  co_await writeLatest();
}

QCoro::Task<void> SettingsStore::writeLatest() {
  co_await WriteTurn{*this};
  // When endTurn handed the turn over, this flag is already set and stays so.
  writing_ = true;
  // The state is taken when the turn comes, so a write queued behind another saves the newest.
  co_await writeState(latest_);
  endTurn();
}

void SettingsStore::endTurn() {
  if (waiters_.empty()) {
    writing_ = false;
    return;
  }
  // Hand the turn straight to the next writer; writing_ stays set.
  const std::coroutine_handle<> next = waiters_.front();
  waiters_.pop_front();
  next.resume();
}

// Takes the state by value, so a save arriving during the awaited write does not change what is
// being written.
QCoro::Task<void> SettingsStore::writeState(SettingsState state) {
  if (!filePath_) co_return;
  const QString path = *filePath_;
  const QString temporary = path + QStringLiteral(".tmp");
  bool wroteTemporary = false;
  try {
    files_->makeDirs(QFileInfo(path).absolutePath());
    // Set before the write starts, so a throw from write or replace also removes the temporary.
    wroteTemporary = true;
    co_await files_->write(temporary, SettingsJson::encode(state));
    files_->replace(temporary, path);
    co_return;
  } catch (const std::exception& e) {
    AppLogger::instance().warning(QStringLiteral("[设置] 写入失败: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    AppLogger::instance().warning(QStringLiteral("[设置] 写入失败: unknown error"));
  }
  // The old file is untouched; a half-written temporary would only mislead whoever looks.
  if (wroteTemporary) files_->removeQuietly(temporary);
}

}  // namespace orbel
