#pragma once

#include <QColor>

#include "core/theme/brightness.h"

namespace orbel {

// The colour roles of the interface, generated as a tonal scheme from one seed colour: five tonal
// palettes (primary at the seed's hue, secondary muted, tertiary turned by 60 degrees, two near
// greys tinted by the hue, and a fixed red for errors), each role a fixed tone of one palette, the
// tones mirrored between light and dark so every "on" colour keeps its contrast.
struct ColorScheme {
  Brightness brightness = Brightness::light;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor background, onBackground;
  QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
  QColor outline, outlineVariant, shadow;
  QColor inverseSurface, onInverseSurface, inversePrimary;

  static ColorScheme fromSeed(QColor seed, Brightness brightness);

  bool operator==(const ColorScheme&) const = default;
};

// The application's seed colour.
inline constexpr QRgb kSeedColor = 0xFF2196F3;

}  // namespace orbel
