#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/settings/settings_cubit.h"
#include "core/state/cubit.h"
#include "features/app_update/app_update_identity.h"
#include "features/app_update/app_update_platform.h"
#include "features/app_update/app_update_repository.h"
#include "features/app_update/app_update_state.h"

namespace orbel {

// The application update holder: checks the catalogue for newer builds of this application,
// decides what to announce and what marks the About page, remembers a skipped version in the
// settings, and installs a downloaded installer where the platform allows it.
class AppUpdateCubit : public Cubit<AppUpdateState> {
 public:
  // The arguments passed to a started installer.
  static const QStringList& installerArguments();

  struct Options {
    // Empty turns every check off.
    QString platformKey = AppUpdatePlatform::platformKey();
    AppUpdateIdentity identity = AppUpdateIdentity::from(AppChannel::current());
    // A repository on the build's catalogue, and the running system, when absent.
    std::unique_ptr<AppUpdateRepository> repository;
    std::unique_ptr<AppUpdatePlatform> platform;
  };

  // The settings holder must outlive this one.
  explicit AppUpdateCubit(SettingsCubit& settings);
  AppUpdateCubit(SettingsCubit& settings, Options options);
  ~AppUpdateCubit() override;

  const AppUpdateIdentity& identity() const { return identity_; }
  const QString& platformKey() const { return platformKey_; }

  // Looks for the prompt target and the latest target; an automatic check also raises the
  // prompt. Does nothing while a check runs. Never throws: failures become state.
  QCoro::Task<void> check(bool autoCheck = false);
  // A newer build on the debug channel, or none.
  QCoro::Task<std::optional<AppUpdateEntry>> checkInternal();
  // The download page of the newest build on the popup channels, or none.
  QCoro::Task<std::optional<QString>> storePageUrl();
  // Whether installOneClick can run for the entry here: the platform starts installers and the
  // entry has one.
  bool canInstallOneClick(const AppUpdateEntry& entry) const;
  // Downloads the entry's installer, checks it and starts it, then ends the application.
  QCoro::Task<void> installOneClick(AppUpdateEntry entry);
  // Stops a running installer download; nothing of it is kept.
  void cancelInstall();
  // Skips the prompt target's version, in the settings too.
  void ignoreCurrent();
  void consumePrompt();
  // Hands a catalogue address to the system browser: http(s) only, https off this machine.
  // None on success, else the failure text (logged).
  std::optional<QString> openWebsite(const QString& address);
  // Disposes of the repository.
  void close();

 private:
  QCoro::Task<std::optional<AppUpdateCatalog>> fetchChecked(bool autoCheck);
  std::optional<AppUpdateEntry> bestNewer(const std::vector<AppUpdateEntry>& sorted) const;
  void fail(const QString& text);
  void change(const AppUpdateState::Changes& changes) { emit(state().copyWith(changes)); }
  void failInstall(const QString& error);
  bool folderWritable() const;

  SettingsCubit& settings_;
  QString platformKey_;
  AppUpdateIdentity identity_;
  std::unique_ptr<AppUpdateRepository> repository_;
  std::unique_ptr<AppUpdatePlatform> platform_;
  bool cancelRequested_ = false;
  // Cleared on destruction: a sequence that resumes afterwards touches nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orbel
