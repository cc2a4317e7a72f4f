#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <memory>
#include <optional>

#include "connection/device/device_completion.h"
#include "connection/device/device_timer.h"
#include "core/state/cubit.h"
#include "features/device/connection_phase.h"
#include "features/firmware/firmware_catalog.h"
#include "features/firmware/firmware_state.h"

namespace orbel {

class ConnectionCubit;
class FirmwareRepository;
class GrblRuntimeCubit;
class SettingsCubit;
struct DeviceConnectionState;
struct GrblRuntimeState;

// The firmware update below the screens: checks the maker's catalogue for every newly connected
// engraver, tells the shell when to prompt, and runs a flash (download, then the updater) with
// its progress, log and result. No prompt and no flash while the machine works or is not idle.
class FirmwareCubit : public QObject, public Cubit<FirmwareState> {
  Q_OBJECT

 public:
  struct Options {
    // None: the maker's catalogue over the network.
    std::shared_ptr<FirmwareRepository> repository;
    // The updater's waits (restart, reconnection); real time when none.
    std::shared_ptr<DeviceTimer> timer;
    // The program's own channel ("debug" also offers debug bundles) and its display text.
    QString appChannel;
    QString appChannelDisplay;
  };

  FirmwareCubit(ConnectionCubit& connection, GrblRuntimeCubit& runtime, SettingsCubit& settings);
  FirmwareCubit(ConnectionCubit& connection, GrblRuntimeCubit& runtime, SettingsCubit& settings,
                Options options);
  ~FirmwareCubit() override;

  QCoro::Task<void> check(bool autoCheck = false);
  QCoro::Task<void> flash(FirmwareBundle bundle);
  void ignoreCurrent();
  void consumePrompt();
  void dismissResult();
  void resolveVerifyRetry(bool answer);
  // Stops following the connection and disposes the repository; nothing is published afterwards.
  QCoro::Task<void> close();
  bool isClosed() const { return closed_; }

  // The user's text for a flash refused while the machine works.
  static QString busyText();

 private:
  void update(const FirmwareState::Changes& changes);
  void onConnection(const DeviceConnectionState& connection);
  void onRuntime(const GrblRuntimeState& runtime);
  QSet<QString> releaseChannels() const;
  QCoro::Task<bool> restoreRuntime();
  void failFlash(const QString& text);
  void appendLog(const QString& line);
  void onWriteProgress(std::int64_t sent, std::int64_t total);
  QCoro::Task<bool> askRetry(QString reason);

  ConnectionCubit& connection_;
  GrblRuntimeCubit& runtime_;
  SettingsCubit& settings_;
  Options options_;
  std::optional<FirmwareCatalog> catalog_;
  ConnectionPhase lastPhase_ = ConnectionPhase::idle;
  ListenerHandle connectionWatch_;
  ListenerHandle runtimeWatch_;
  std::optional<DeviceCompletion<bool>> pendingRetry_;
  int lastPercent_ = -1;
  bool closed_ = false;
  // False once the holder is gone: a flash or check still waiting on the network or the board
  // must not touch it when it resumes.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orbel
