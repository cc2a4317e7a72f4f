/*
 * Checks the theme layer: ColorScheme built from the seed colour in light and dark, TonalPalette
 * tones, AppColors interpolation, AppTheme font lists and the cached AppTheme objects. Contrast is
 * measured with a local WCAG luminance and ratio rather than the code under test.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <cmath>

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/theme/tonal_palette.h"

namespace orbel {
namespace {

// WCAG relative luminance and contrast ratio, computed here on their own.
double luminance(const QColor& c) {
  // Linearises one sRGB channel given in 0..1; the three weights then combine the channels by
  // their share of perceived brightness.
  auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // The lighter luminance goes over the darker one, each plus 0.05: black on white gives 1.05 /
  // 0.05 = 21, and equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ColorSchemeTest, ContentRolesAreReadableOnTheirBackgroundsInBothBrightnesses) {
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    const ColorScheme s = ColorScheme::fromSeed(QColor::fromRgba(kSeedColor), brightness);
    // The minimums are WCAG levels: 4.5 and 7 for normal text, 3 for primary used on the surface.
    const struct {
      const char* name;
      QColor background;
      QColor content;
      double minimum;
    } pairs[] = {
        {"primary", s.primary, s.onPrimary, 4.5},
        {"primaryContainer", s.primaryContainer, s.onPrimaryContainer, 7},
        {"secondaryContainer", s.secondaryContainer, s.onSecondaryContainer, 7},
        {"error", s.error, s.onError, 4.5},
        {"surface", s.surface, s.onSurface, 7},
        {"surfaceVariant", s.surfaceVariant, s.onSurfaceVariant, 4.5},
        {"inverseSurface", s.inverseSurface, s.onInverseSurface, 7},
        {"primary on surface", s.surface, s.primary, 3},
    };
    for (const auto& pair : pairs) {
      EXPECT_GE(contrast(pair.background, pair.content), pair.minimum)
          << pair.name << (brightness == Brightness::dark ? " dark" : " light");
    }
  }
}

TEST(ColorSchemeTest, KeepsTheSeedHueAndMirrorsLightnessForDark) {
  const QColor seed = QColor::fromRgba(kSeedColor);
  const ColorScheme light = ColorScheme::fromSeed(seed, Brightness::light);
  const ColorScheme dark = ColorScheme::fromSeed(seed, Brightness::dark);
  // Hue measured as HSV here, which drifts a little from the perceptual hue in pale blues.
  for (const QColor& primary : {light.primary, dark.primary, light.primaryContainer}) {
    // Hue is compared in degrees, with 15 degrees allowed either way.
    EXPECT_NEAR(primary.hueF() * 360, seed.hueF() * 360, 15) << primary.name().toStdString();
  }
  EXPECT_GT(TonalPalette::lightnessOf(light.surface), 95);
  EXPECT_LT(TonalPalette::lightnessOf(dark.surface), 15);
  // Dark's primary must sit more than 30 lightness units above light's.
  EXPECT_GT(TonalPalette::lightnessOf(dark.primary), TonalPalette::lightnessOf(light.primary) + 30);
}

TEST(TonalPaletteTest, ToneIsCieLightnessAtEveryStepAndHue) {
  // Anchors: black, white and the middle grey whose L* is 50 (sRGB 119).
  const TonalPalette grey(0, 0);
  EXPECT_EQ(grey.tone(0).rgb(), QColor(0, 0, 0).rgb());
  EXPECT_EQ(grey.tone(100).rgb(), QColor(255, 255, 255).rgb());
  EXPECT_EQ(grey.tone(50).rgb(), QColor(119, 119, 119).rgb());
  for (double hue : {0.0, 90.0, 210.0, 300.0}) {
    // At every tone from 0 to 100 in steps of 10 the lightness must match within 0.6, even where
    // the requested colour cannot be shown.
    const TonalPalette vivid(hue, 120);  // far outside the gamut at most tones
    for (int tone = 0; tone <= 100; tone += 10) {
      EXPECT_NEAR(TonalPalette::lightnessOf(vivid.tone(tone)), tone, 0.6) << hue << " " << tone;
    }
  }
}

TEST(AppColorsTest, LerpMovesEveryChannelAndClamps) {
  const AppColors& a = AppColors::light();
  const AppColors& b = AppColors::dark();
  EXPECT_EQ(AppColors::lerp(a, b, 0), a);
  EXPECT_EQ(AppColors::lerp(a, b, 1), b);
  // t outside 0..1 is clamped, so -3 gives a and 7 gives b.
  EXPECT_EQ(AppColors::lerp(a, b, -3), a);
  EXPECT_EQ(AppColors::lerp(a, b, 7), b);
  const AppColors mid = AppColors::lerp(a, b, 0.5);
  EXPECT_NE(mid, a);
  // The midpoint is checked on an alpha channel and a colour channel, with 1 allowed for rounding.
  EXPECT_NEAR(mid.gridLine.alpha(), (a.gridLine.alpha() + b.gridLine.alpha()) / 2.0, 1);
  EXPECT_NEAR(mid.canvasBackground.red(), (a.canvasBackground.red() + b.canvasBackground.red()) / 2.0, 1);
}

TEST(AppThemeTest, FontFallbacksFollowTheLanguage) {
  const struct {
    const char* locale;
    QStringList head;
  } rows[] = {
      {"ja",
       {"Yu Gothic UI", "Yu Gothic", "Hiragino Sans", "Hiragino Kaku Gothic ProN", "Meiryo", "PingFang TC"}},
      {"ko", {"Malgun Gothic"}},
      {"ar", {"Segoe UI", "Geeza Pro", "Noto Naskh Arabic", "Tahoma"}},
      {"de", {"Microsoft YaHei UI", "Microsoft YaHei", "PingFang SC"}},
      {"zh_CN", {"Microsoft YaHei UI", "Microsoft YaHei", "PingFang SC"}},
  };
  for (const auto& row : rows) {
    const QStringList fonts = AppTheme::fontFallbacks(QString::fromLatin1(row.locale));
    // Only the leading families are compared, and the list may go on; the de row expects the same
    // head as zh_CN.
    EXPECT_EQ(fonts.mid(0, row.head.size()), row.head) << row.locale;
  }
  // The platform's own family leads, and nothing appears twice.
  const QStringList families = AppTheme::fontFamiliesFor(QStringLiteral("ar"), QStringLiteral("Tahoma"));
  EXPECT_EQ(families.first(), QStringLiteral("Tahoma"));
  // Tahoma is both the platform family and in the ar list, yet it appears only once.
  EXPECT_EQ(families.count(QStringLiteral("Tahoma")), 1);
}

TEST(AppThemeTest, IsBuiltOncePerBrightnessAndFontList) {
  const QStringList fonts{QStringLiteral("DejaVu Sans")};
  const AppTheme& light = AppTheme::of(Brightness::light, fonts);
  // The same brightness and font list return the same object; changing either gives another one.
  EXPECT_EQ(&light, &AppTheme::of(Brightness::light, fonts));
  EXPECT_NE(&light, &AppTheme::of(Brightness::dark, fonts));
  EXPECT_NE(&light, &AppTheme::of(Brightness::light, {QStringLiteral("Tahoma")}));
  EXPECT_EQ(light.palette.color(QPalette::Window), light.scheme.surface);
  EXPECT_EQ(light.palette.color(QPalette::Highlight), light.scheme.primary);
  EXPECT_EQ(AppTheme::of(Brightness::dark, fonts).colors, AppColors::dark());
  EXPECT_TRUE(light.styleSheet.contains(QStringLiteral("border-radius: 4px")));
}

}  // namespace
}  // namespace orbel
