#pragma once

#include <nlohmann/json_fwd.hpp>

namespace orbel {

// Brings a decoded settings object of an older format up to the current one, before it is read.
// A newer format is read as well as the current rules allow.
class SettingsMigrations {
 public:
  // The format this program writes. A new step moves it on and is added to apply().
  static constexpr int kCurrentVersion = 2;

  // Takes the top-level object (by value: the caller usually moves it in) and returns it
  // migrated, with "schemaVersion" set to the current version.
  static nlohmann::ordered_json apply(nlohmann::ordered_json root);
};

}  // namespace orbel
