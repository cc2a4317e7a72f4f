/*
 * Derives every colour role from one seed colour. The seed's hue and chroma set up six tonal
 * palettes, and each role samples one palette at a fixed tone. Each role has one tone for light
 * and one for dark.
 */
#include "core/theme/color_scheme.h"

#include <algorithm>
#include <cmath>

#include "core/theme/tonal_palette.h"

namespace orbel {

ColorScheme ColorScheme::fromSeed(QColor seed, Brightness brightness) {
  const TonalPalette source = TonalPalette::of(seed);
  const double hue = source.hue();
  // Primary keeps the seed's chroma, but never below 48, so a greyish seed still gives a coloured
  // primary.
  const TonalPalette primary(hue, std::max(48.0, source.chroma()));
  const TonalPalette secondary(hue, 16);
  // fmod keeps the turned hue below 360: a seed hue of 330 puts the tertiary palette at 30.
  const TonalPalette tertiary(std::fmod(hue + 60, 360), 24);
  const TonalPalette neutral(hue, 4);
  const TonalPalette neutralVariant(hue, 8);
  // The error palette ignores the seed and is the same for every seed.
  const TonalPalette errorPalette(25, 84);

  const bool light = brightness == Brightness::light;
  // tone(a) in light, tone(b) in dark
  auto role = [light](const TonalPalette& palette, double lightTone, double darkTone) {
    return palette.tone(light ? lightTone : darkTone);
  };

  ColorScheme s;
  s.brightness = brightness;
  // Light themes draw accents at tone 40 and their on-colours at 100; dark themes use 80 and 20.
  // Each on-colour stays far in lightness from its base either way.
  s.primary = role(primary, 40, 80);
  s.onPrimary = role(primary, 100, 20);
  s.primaryContainer = role(primary, 90, 30);
  s.onPrimaryContainer = role(primary, 10, 90);
  s.secondary = role(secondary, 40, 80);
  s.onSecondary = role(secondary, 100, 20);
  s.secondaryContainer = role(secondary, 90, 30);
  s.onSecondaryContainer = role(secondary, 10, 90);
  s.tertiary = role(tertiary, 40, 80);
  s.onTertiary = role(tertiary, 100, 20);
  s.tertiaryContainer = role(tertiary, 90, 30);
  s.onTertiaryContainer = role(tertiary, 10, 90);
  s.error = role(errorPalette, 40, 80);
  s.onError = role(errorPalette, 100, 20);
  s.errorContainer = role(errorPalette, 90, 30);
  s.onErrorContainer = role(errorPalette, 10, 90);
  s.background = role(neutral, 99, 10);
  s.onBackground = role(neutral, 10, 90);
  s.surface = role(neutral, 99, 10);
  s.onSurface = role(neutral, 10, 90);
  s.surfaceVariant = role(neutralVariant, 90, 30);
  s.onSurfaceVariant = role(neutralVariant, 30, 80);
  s.outline = role(neutralVariant, 50, 60);
  s.outlineVariant = role(neutralVariant, 80, 30);
  // Shadow is the darkest neutral tone in both brightnesses.
  s.shadow = neutral.tone(0);
  s.inverseSurface = role(neutral, 20, 90);
  s.onInverseSurface = role(neutral, 95, 20);
  s.inversePrimary = role(primary, 80, 40);
  return s;
}

}  // namespace orbel
