#pragma once

#include <QString>
#include <optional>

namespace orbel {

// The one per-user data directory: settings, logs and the device-profile cache live there.
class AppPaths {
 public:
  // APPDATA/RUVA/Orbel when APPDATA is set and not empty, else the platform's per-user
  // application data directory. Does not create it.
  static QString init();
  static bool isInitialized();
  // Throws std::logic_error before init().
  static QString dataDir();

  // The platform's per-user application data directory (XDG data dir on Linux).
  static QString platformDataDir();
  // The rule of init() on a given APPDATA value, without touching the stored state.
  static QString resolve(const std::optional<QString>& appData);

  static void resetForTesting();
};

}  // namespace orbel
