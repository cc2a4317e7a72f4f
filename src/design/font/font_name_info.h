#pragma once

#include <QString>

namespace orbel {

// The family and style names of one font, as its name table gives them for a language.
struct FontNameInfo {
  QString family;
  QString style;

  bool operator==(const FontNameInfo&) const = default;
};

}  // namespace orbel
