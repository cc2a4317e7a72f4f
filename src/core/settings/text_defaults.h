#pragma once

#include <QString>

namespace orbel {

// The values a new text element starts with; the text dialog stores its last choice here.
struct TextDefaults {
  QString family;  // font family name; empty when none was chosen
  QString style;   // font style name
  double heightMm = 10.0;
  double lineSpacing = 1.0;  // factor
  double charSpacing = 0.0;
  bool fill = false;

  bool operator==(const TextDefaults&) const = default;
};

}  // namespace orbel
