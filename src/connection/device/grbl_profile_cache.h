#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "connection/device/grbl_profile.h"

namespace orbel {

// The last device profile, in memory and in "last_grbl_params.json" of the data directory, so
// the work area is known before a device is connected and a busy device need not be asked.
// Never fails its callers: problems are logged.
class GrblProfileCache {
 public:
  // Gives the directory of the file, or throws with the reason it cannot be found.
  using DirectoryFunction = std::function<QString()>;

  static constexpr const char* kFileName = "last_grbl_params.json";

  // The process-wide cache: AppPaths' data directory, or the platform's own when AppPaths has
  // not been initialised.
  static GrblProfileCache& instance();

  explicit GrblProfileCache(DirectoryFunction directory);

  // The profile in memory, else the one in the file (kept in memory), else none.
  QCoro::Task<std::optional<GrblProfile>> load();
  // Keeps the profile in memory at once, then replaces the file in one step.
  QCoro::Task<void> save(GrblProfile profile);

  std::optional<GrblProfile> current() const { return current_; }
  void forgetForTesting() { current_.reset(); }

 private:
  std::optional<GrblProfile> loadNow();
  void saveNow(const GrblProfile& profile);

  DirectoryFunction directory_;
  std::optional<GrblProfile> current_;
};

}  // namespace orbel
