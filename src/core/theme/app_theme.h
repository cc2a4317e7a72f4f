#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

#include "core/theme/app_colors.h"
#include "core/theme/brightness.h"
#include "core/theme/color_scheme.h"

namespace orbel {

// One of the two looks of the application, built from the seed colour for a locale: the tonal
// scheme, Qt's palette made from it, the application's own colours, the font families (the
// platform's default first, then the language's fallbacks) and the style rules for what a palette
// cannot say (flat bars and cards, dense outlined text fields of radius 4).
struct AppTheme {
  Brightness brightness = Brightness::light;
  ColorScheme scheme;
  AppColors colors;
  QStringList fontFamilies;
  QPalette palette;
  QString styleSheet;

  // Built once per brightness and font list; the reference stays valid for the whole process.
  static const AppTheme& light(const QString& locale);
  static const AppTheme& dark(const QString& locale);
  static const AppTheme& of(Brightness brightness, const QStringList& fontFamilies);

  // The fallback fonts of a locale's language, in order of preference.
  static QStringList fontFallbacks(const QString& locale);
  // The platform's default family followed by the locale's fallbacks, without repeats.
  static QStringList fontFamiliesFor(const QString& locale, const QString& defaultFamily);
};

}  // namespace orbel
