#pragma once

#include <QString>
#include <array>
#include <optional>

#include "core/settings/jog_preview_defaults.h"
#include "core/units/unit_system.h"
#include "design/geometry/rect.h"

namespace orbel {

// The position preview's numbers: where its values start, the step choices, the slider scales
// and what reaches the framing program.
struct PositionPreviewRules {
  static constexpr std::array<double, 7> kSteps{0.1, 0.5, 1, 2, 5, 10, 50};
  static constexpr int kMaxLoops = 99;
  static constexpr double kMaxPowerPct = 10;
  static constexpr double kDefaultFeed = 6000;

  struct Values {
    double step = 1;
    int loops = 1;
    double feed = kDefaultFeed;  // mm/min
    double powerPct = 0;
    bool clockwise = true;

    bool operator==(const Values&) const = default;
  };

  // The stored defaults made safe: a step that is not one of the choices is 1 mm, loops within
  // 1 … 99, a feed that is not positive 6000 mm/min, the power within 0 … 10 %.
  static Values initial(const JogPreviewDefaults& defaults);
  // The defaults to store when the dialog closes; the manual jog step stays as it was.
  static JogPreviewDefaults stored(const Values& values, const JogPreviewDefaults& before);

  // The next larger (up = false) or smaller step, stopping at the ends.
  static double nextStep(double step, bool larger);
  // "1mm", "0.5mm".
  static QString stepText(double step);

  // Typed loops: a whole number above 0, clamped to 99; none otherwise.
  static std::optional<int> loopsFromText(const QString& text);
  // The S word of the weak beam for a power in percent (of S1000).
  static int sValue(double powerPct);

  // The feed slider: 90 steps over 1000 … 10000 mm/min, or 190 steps over 10 … 200 mm/s.
  static int sliderSteps(UnitSystem unit);
  static double feedFromSlider(UnitSystem unit, int position);  // mm/min
  static int sliderFromFeed(UnitSystem unit, double mmPerMin);
  // The power slider: 100 steps over 0 … 10 %.
  static double powerFromSlider(int position) { return position / 10.0; }
  static int sliderFromPower(double pct);

  // Whether the rectangle leaves the work area (0.01 mm allowed).
  static bool outside(const Rect& rect, double width, double height);
};

}  // namespace orbel
