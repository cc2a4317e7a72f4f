#pragma once

#include <QString>
#include <array>
#include <utility>

namespace orbel {

// Which of the two themes the application shows; `system` follows the platform.
enum class ThemeMode { system, light, dark };

// Member names, as written in the settings file, in declaration order.
inline constexpr std::array<std::pair<ThemeMode, const char*>, 3> kThemeModeNames{{
    {ThemeMode::system, "system"},
    {ThemeMode::light, "light"},
    {ThemeMode::dark, "dark"},
}};

inline const char* themeModeName(ThemeMode mode) {
  for (const auto& [member, name] : kThemeModeNames)
    if (member == mode) return name;
  return "light";
}

}  // namespace orbel
