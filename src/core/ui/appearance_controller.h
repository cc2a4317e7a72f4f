#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "core/settings/theme_mode.h"
#include "core/state/cubit.h"
#include "core/theme/brightness.h"

class QWidget;

namespace orbel {

class SettingsCubit;
struct AppTheme;

// Keeps the interface in the language and theme the settings ask for: installs the message
// catalogue (and Qt's own translations, and the layout direction) for the effective locale,
// applies the light or dark theme, and keeps the main window's title in the chosen language.
// Screens retranslate on QEvent::LanguageChange.
class AppearanceController : public QObject {
  Q_OBJECT
 public:
  // `window` gets the title; it may be null.
  AppearanceController(SettingsCubit& settings, QWidget* window, QObject* parent = nullptr);

  // The brightness a theme mode stands for; `system` follows the platform's palette as it was
  // before the application set its own.
  Brightness brightnessFor(ThemeMode mode) const;
  const QString& locale() const { return locale_; }

  // Palette, style sheet, fonts and application colours of a theme, for the whole application.
  static void apply(const AppTheme& theme);

  // Shown before the program's name in the window title (the open project); empty for none.
  void setTitlePrefix(const QString& prefix);

 private:
  void follow(const std::optional<QString>& preferredLocale, ThemeMode mode);
  void applyTitle();

  SettingsCubit& settings_;
  QPointer<QWidget> window_;
  ListenerHandle listener_;
  bool platformDark_;
  QString locale_;
  QString baseTitle_;
  QString titlePrefix_;
  std::optional<ThemeMode> themeMode_;
};

}  // namespace orbel
