#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

#include "core/async/one_shot_timer.h"
#include "core/settings/settings_file_system.h"
#include "core/settings/settings_state.h"

namespace orbel {

// Keeps "settings.json" in the data directory: loads it once, then writes the latest state at
// most once per quiet period of five minutes, or at once on flush. A write goes to
// "settings.json.tmp", which is then renamed over the file, so the file is always either the
// old or the new one whole. A file that cannot be read is never written over: it is moved aside
// to "settings.json.unreadable" (the newest three kept) and the store starts on the defaults.
// Nothing here fails towards the caller: failures are logged.
class SettingsStore {
 public:
  static constexpr std::chrono::milliseconds kWriteDelay = std::chrono::minutes(5);
  static constexpr const char* kFileName = "settings.json";
  // Unreadable files kept: <file>.unreadable (newest), <file>.unreadable.1, <file>.unreadable.2.
  static constexpr int kUnreadableKept = 3;

  // What the store works with; absent parts are the real disk and a Qt timer.
  struct Services {
    std::unique_ptr<SettingsFileSystem> files;
    std::unique_ptr<OneShotTimer> timer;
  };

  // Loads "settings.json" from AppPaths' data directory (the platform's one before AppPaths is
  // initialised). Never fails: a missing, unreadable or broken file gives the defaults; an
  // unreadable or broken one is moved aside first.
  static QCoro::Task<std::unique_ptr<SettingsStore>> open(Services services = {});
  // The same with the file location given; none means there is nowhere to write.
  static QCoro::Task<std::unique_ptr<SettingsStore>> openAt(std::optional<QString> filePath,
                                                            Services services = {});
  // The default location: <data directory>/settings.json, or none when it cannot be found.
  static std::optional<QString> defaultFilePath();

  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  const std::optional<QString>& filePath() const { return filePath_; }
  // The state loaded at open, then the one last saved.
  const SettingsState& latest() const { return latest_; }
  bool hasPendingWrite() const { return timer_->isActive(); }
  // Where the file that could not be read now is (the aside name, or its own name when it could
  // not be moved, and then the store never writes); none when the file was read or missing.
  const std::optional<QString>& unreadableBackup() const { return unreadableBackup_; }

  // Records the state and (re)starts the five-minute write delay.
  void save(const SettingsState& state);
  // Cancels the delay and writes the latest state now, even when nothing changed. Completes when
  // the write has finished; a write already in progress finishes first.
  QCoro::Task<void> flush();

 private:
  SettingsStore(std::optional<QString> filePath, SettingsState loaded, Services services);

  // Moves the unreadable file at `path` to the newest aside name, shifting older ones; the
  // name it now has. Throws when a step fails, leaving the file where it was.
  static QString moveAside(SettingsFileSystem& files, const QString& path);

  // Waits for its turn, so two writes never share the temporary file.
  struct WriteTurn {
    SettingsStore& store;
    bool await_ready() const noexcept { return !store.writing_; }
    void await_suspend(std::coroutine_handle<> waiter) { store.waiters_.push_back(waiter); }
    void await_resume() const noexcept {}
  };

  QCoro::Task<void> writeLatest();
  QCoro::Task<void> writeState(SettingsState state);
  void endTurn();

  std::optional<QString> filePath_;
  std::optional<QString> unreadableBackup_;
  SettingsState latest_;
  std::unique_ptr<SettingsFileSystem> files_;
  std::unique_ptr<OneShotTimer> timer_;
  bool writing_ = false;
  std::deque<std::coroutine_handle<>> waiters_;
};

}  // namespace orbel
