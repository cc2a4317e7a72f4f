#pragma once

#include <optional>

namespace orbel {

// The last values used in the position preview and in manual jogging.
struct JogPreviewDefaults {
  double stepMm = 1.0;
  int loops = 10;
  double feedMmPerMin = 6000.0;
  double powerPct = 1.0;
  bool clockwise = true;
  double manualStepMm = 1.0;

  bool operator==(const JogPreviewDefaults&) const = default;

  // Only the feed and the manual step are changed by their users.
  JogPreviewDefaults copyWith(std::optional<double> feedMmPerMin,
                              std::optional<double> manualStepMm = std::nullopt) const {
    JogPreviewDefaults next = *this;
    if (feedMmPerMin) next.feedMmPerMin = *feedMmPerMin;
    if (manualStepMm) next.manualStepMm = *manualStepMm;
    return next;
  }
};

}  // namespace orbel
