#pragma once

#include <QString>
#include <optional>

#include "features/app_update/app_update_entry.h"

namespace orbel {

// The last update check.
enum class AppUpdatePhase { idle, checking, done, failed };

// One-click installation. `completed` belongs to platforms that hand the package to a system
// installer; a desktop build ends before it.
enum class InstallPhase { idle, downloading, launching, failed, completed };

// What the update holder publishes.
class AppUpdateState {
 public:
  struct Changes {
    std::optional<AppUpdatePhase> phase;
    std::optional<QString> errorMessage;
    std::optional<AppUpdateEntry> promptTarget;
    std::optional<AppUpdateEntry> latestTarget;
    std::optional<QString> ignoredSignature;
    std::optional<bool> promptPending;
    std::optional<InstallPhase> installPhase;
    std::optional<qint64> installReceived;
    std::optional<qint64> installTotal;
    std::optional<QString> installMessage;
    // Each clear wins over the value beside it.
    bool clearError = false;
    bool clearPromptTarget = false;
    bool clearLatestTarget = false;
    bool clearInstallMessage = false;
  };

  AppUpdateState() = default;
  explicit AppUpdateState(QString ignoredSignature) : ignoredSignature_(std::move(ignoredSignature)) {}

  bool operator==(const AppUpdateState&) const = default;
  AppUpdateState copyWith(const Changes& changes) const;

  AppUpdatePhase phase() const { return phase_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  // The update to announce (popup channels).
  const std::optional<AppUpdateEntry>& promptTarget() const { return promptTarget_; }
  // The update for the About page's dot (dot channels).
  const std::optional<AppUpdateEntry>& latestTarget() const { return latestTarget_; }
  const QString& ignoredSignature() const { return ignoredSignature_; }
  bool promptPending() const { return promptPending_; }
  InstallPhase installPhase() const { return installPhase_; }
  qint64 installReceived() const { return installReceived_; }
  // 0 when the server announced no size.
  qint64 installTotal() const { return installTotal_; }
  const std::optional<QString>& installMessage() const { return installMessage_; }

  // A prompt target whose signature the user skipped.
  bool ignored() const {
    return promptTarget_ && !ignoredSignature_.isEmpty() && ignoredSignature_ == promptTarget_->signature();
  }
  bool shouldPrompt() const { return promptPending_ && promptTarget_ && !ignored(); }

 private:
  AppUpdatePhase phase_ = AppUpdatePhase::idle;
  std::optional<QString> errorMessage_;
  std::optional<AppUpdateEntry> promptTarget_;
  std::optional<AppUpdateEntry> latestTarget_;
  QString ignoredSignature_;
  bool promptPending_ = false;
  InstallPhase installPhase_ = InstallPhase::idle;
  qint64 installReceived_ = 0;
  qint64 installTotal_ = 0;
  std::optional<QString> installMessage_;
};

}  // namespace orbel
