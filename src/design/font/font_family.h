#pragma once

#include <QString>
#include <vector>

namespace orbel {

// One style of a family: its slot key ("常规", "细", "加粗", "常规斜体", "细斜体", "加粗斜体"),
// the subfamily name read from the font (may be empty) and the font file.
struct FontStyleInfo {
  QString key;
  QString styleName;
  QString path;

  bool operator==(const FontStyleInfo&) const = default;
};

// A font family as the text dialog offers it: at least one style, in slot order.
struct FontFamily {
  QString name;
  std::vector<FontStyleInfo> styles;
  bool supportsCjk = false;

  bool operator==(const FontFamily&) const = default;
};

}  // namespace orbel
