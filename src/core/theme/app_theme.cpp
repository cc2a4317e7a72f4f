/*
 * Builds the two themes and caches them. build() takes a brightness and does four things: it
 * derives the tonal scheme from the fixed seed, picks the matching AppColors set, and turns the
 * scheme into a Qt palette and a style sheet. light() and dark() resolve the locale first. They
 * then list the system's general font family ahead of the language's fallback fonts. Finally they
 * ask of(), which builds each pair of brightness and font list only once, under a mutex, and keeps
 * it for the process.
 */
#include "core/theme/app_theme.h"

#include <QFont>
#include <QFontDatabase>
#include <QMutex>
#include <map>
#include <memory>
#include <utility>

#include "core/locale/locale_resolver.h"

namespace orbel {

namespace {

QString css(const QColor& color) {
  // Opaque colours become a #rrggbb name. Any other alpha is written as rgba(), with alpha as its
  // integer 0..255 value.
  return color.alpha() == 255 ? color.name(QColor::HexRgb)
                              : QStringLiteral("rgba(%1,%2,%3,%4)")
                                    .arg(color.red())
                                    .arg(color.green())
                                    .arg(color.blue())
                                    .arg(color.alpha());
}

QColor withAlpha(QColor color, double alpha) {
  // Replaces the alpha rather than scaling it, so a colour that is already translucent also ends
  // at exactly this alpha.
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

QPalette paletteOf(const ColorScheme& s) {
  QPalette p;
  // Sets a role for the active and inactive groups only. The disabled value of these roles is set
  // explicitly below, or else stays as the default palette gives it.
  auto both = [&p](QPalette::ColorRole role, const QColor& color) {
    p.setColor(QPalette::Active, role, color);
    p.setColor(QPalette::Inactive, role, color);
  };
  // Surface, frame, shadow, tooltip and link roles get the same colour whether the window is
  // active, inactive or disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Window, s.surface);
    p.setColor(group, QPalette::Base, s.surface);
    p.setColor(group, QPalette::AlternateBase, s.surfaceVariant);
    p.setColor(group, QPalette::Button, s.surface);
    p.setColor(group, QPalette::Light, s.surface);
    p.setColor(group, QPalette::Midlight, s.outlineVariant);
    p.setColor(group, QPalette::Mid, s.outline);
    p.setColor(group, QPalette::Dark, s.outline);
    p.setColor(group, QPalette::Shadow, s.shadow);
    p.setColor(group, QPalette::ToolTipBase, s.inverseSurface);
    p.setColor(group, QPalette::ToolTipText, s.onInverseSurface);
    p.setColor(group, QPalette::Link, s.primary);
    p.setColor(group, QPalette::LinkVisited, s.tertiary);
  }
  both(QPalette::WindowText, s.onSurface);
  both(QPalette::Text, s.onSurface);
  both(QPalette::ButtonText, s.primary);
  both(QPalette::BrightText, s.onError);
  both(QPalette::Highlight, s.primary);
  both(QPalette::HighlightedText, s.onPrimary);
  both(QPalette::PlaceholderText, s.onSurfaceVariant);
  // Disabled content is the text colour at 38 %, as the tonal scheme prescribes.
  const QColor disabled = withAlpha(s.onSurface, 0.38);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                   QPalette::PlaceholderText, QPalette::HighlightedText}) {
    p.setColor(QPalette::Disabled, role, disabled);
  }
  // A disabled selection is a faint 12 % wash of the text colour, not the primary colour.
  p.setColor(QPalette::Disabled, QPalette::Highlight, withAlpha(s.onSurface, 0.12));
  return p;
}

// Each template has its own %1..%8 numbering, filled by its own arg() call before the two strings
// are joined. In the first, %1 (surface) serves both the bars and the field background, and %4
// (primary) serves both the selection and the focused border. The focused border grows by one
// pixel and the padding shrinks by one, so the text does not shift.
QString styleSheetOf(const ColorScheme& s) {
  // App bars and the navigation rail share the surface colour and stay flat; cards have neither
  // elevation nor margin; text fields are dense and outlined with radius 4.
  return QStringLiteral(
             "QToolBar, QMenuBar, #NavigationRail { background: %1; border: none; }\n"
             "QFrame[card=\"true\"] { background: %2; border: none; border-radius: 12px; margin: 0; }\n"
             "QLineEdit, QAbstractSpinBox, QComboBox, QPlainTextEdit, QTextEdit {"
             " border: 1px solid %3; border-radius: 4px; padding: 2px 6px; background: %1;"
             " selection-background-color: %4; selection-color: %5; }\n"
             "QLineEdit:focus, QAbstractSpinBox:focus, QComboBox:focus, QPlainTextEdit:focus,"
             " QTextEdit:focus { border: 2px solid %4; padding: 1px 5px; }\n"
             "QLineEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled {"
             " border-color: %6; }\n"
             "QToolTip { background: %7; color: %8; border: none; padding: 4px 8px; }\n")
             .arg(css(s.surface), css(s.surfaceVariant), css(s.outline), css(s.primary), css(s.onPrimary),
                  css(withAlpha(s.onSurface, 0.12)), css(s.inverseSurface), css(s.onInverseSurface)) +
         // Navigation destinations show the selected one on a pill; notices are inverse surfaces.
         QStringLiteral(
             "QToolButton[nav=\"true\"] { border: none; border-radius: 16px; padding: 6px 10px; color: %1; }\n"
             "QToolButton[nav=\"true\"]:hover { background: %2; }\n"
             "QToolButton[nav=\"true\"]:checked { background: %3; color: %4; }\n"
             "#NavigationBottomBar { background: %5; border-top: 1px solid %6; }\n"
             "#ShellDivider { background: %6; border: none; }\n"
             "#NoticeBar { background: %7; border-radius: 4px; }\n"
             "#NoticeBar QLabel { color: %8; }\n")
             .arg(css(s.onSurfaceVariant), css(withAlpha(s.onSurface, 0.08)), css(s.secondaryContainer),
                  css(s.onSecondaryContainer), css(s.surface), css(s.outlineVariant), css(s.inverseSurface),
                  css(s.onInverseSurface));
}

AppTheme build(Brightness brightness, const QStringList& fontFamilies) {
  AppTheme theme;
  theme.brightness = brightness;
  // The seed is the one application colour, so the scheme depends on brightness alone. The font
  // list only reaches fontFamilies and the cache key.
  theme.scheme = ColorScheme::fromSeed(QColor::fromRgba(kSeedColor), brightness);
  theme.colors = AppColors::forBrightness(brightness);
  theme.fontFamilies = fontFamilies;
  // The palette and the style sheet both read the scheme built just above, so they must come after
  // it.
  theme.palette = paletteOf(theme.scheme);
  theme.styleSheet = styleSheetOf(theme.scheme);
  return theme;
}

QString defaultFamily() {
  // The platform's general interface font; its family heads every font list that light() and
  // dark() build.
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace

// Compares languageOf(locale) with three codes. Any other language gets the last list.
QStringList AppTheme::fontFallbacks(const QString& locale) {
  const QString language = languageOf(locale);
  QStringList fonts;
  if (language == QLatin1String("ja")) {
    fonts = {QStringLiteral("Yu Gothic UI"),  QStringLiteral("Yu Gothic"),
             QStringLiteral("Hiragino Sans"), QStringLiteral("Hiragino Kaku Gothic ProN"),
             QStringLiteral("Meiryo"),        QStringLiteral("PingFang TC")};
  } else if (language == QLatin1String("ko")) {
    fonts = {QStringLiteral("Malgun Gothic"), QStringLiteral("Apple SD Gothic Neo"),
             QStringLiteral("Noto Sans KR"), QStringLiteral("Microsoft YaHei UI")};
  } else if (language == QLatin1String("ar")) {
    fonts = {QStringLiteral("Segoe UI"), QStringLiteral("Geeza Pro"), QStringLiteral("Noto Naskh Arabic"),
             QStringLiteral("Tahoma")};
  } else {
    fonts = {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
             QStringLiteral("PingFang SC")};
  }
#if defined(Q_OS_LINUX)
  // The same scripts as Linux distributions ship them.
  if (language == QLatin1String("ja")) {
    // On Linux the list is extended, not replaced, so the distribution fonts come after the names
    // used on other platforms.
    fonts << QStringLiteral("Noto Sans CJK JP");
  } else if (language == QLatin1String("ko")) {
    fonts << QStringLiteral("Noto Sans CJK KR");
  } else if (language == QLatin1String("ar")) {
    fonts << QStringLiteral("Noto Sans Arabic") << QStringLiteral("DejaVu Sans");
  } else {
    fonts << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("WenQuanYi Micro Hei");
  }
#endif
  return fonts;
}

QStringList AppTheme::fontFamiliesFor(const QString& locale, const QString& defaultFamily) {
  QStringList families;
  // An empty default family is left out rather than stored as an empty name.
  if (!defaultFamily.isEmpty()) families << defaultFamily;
  for (const QString& font : fontFallbacks(locale)) {
    // Keeps only the first occurrence. If the default family is also a fallback, it stays first
    // and is not added again.
    if (!families.contains(font)) families << font;
  }
  return families;
}

// The static map owns each theme through a unique_ptr, and map nodes never move. Returned
// references therefore stay valid as later entries are added. The mutex guards the lookup and the
// first build.
const AppTheme& AppTheme::of(Brightness brightness, const QStringList& fontFamilies) {
  static QMutex mutex;
  static std::map<std::pair<int, QStringList>, std::unique_ptr<AppTheme>> cache;
  QMutexLocker lock(&mutex);
  // operator[] inserts an empty slot on first lookup. The key is the brightness as an int plus the
  // whole font list, so one brightness with two different lists builds two themes.
  auto& slot = cache[{static_cast<int>(brightness), fontFamilies}];
  if (!slot) slot = std::make_unique<AppTheme>(build(brightness, fontFamilies));
  return *slot;
}

const AppTheme& AppTheme::light(const QString& locale) {
  // The default family and the font list are worked out again on every call. A different system
  // font therefore gives a new cache entry instead of reusing the old theme.
  return of(Brightness::light, fontFamiliesFor(effectiveLocale(locale), defaultFamily()));
}

const AppTheme& AppTheme::dark(const QString& locale) {
  return of(Brightness::dark, fontFamiliesFor(effectiveLocale(locale), defaultFamily()));
}

}  // namespace orbel
