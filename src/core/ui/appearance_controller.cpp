/*
 * Follows the settings' locale and theme mode: the constructor applies the current state once,
 * then listens for changes. follow works out the effective locale. On a change of locale it
 * installs that catalogue, rebuilds the window title and posts a language-change event. On a
 * change of either locale or mode it rebuilds the theme, whose fonts depend on the locale, and
 * applies it to the whole application.
 */
#include "core/ui/appearance_controller.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QStyleFactory>
#include <QWidget>

#include "connection/protocol/ruva/ruva_labels.h"
#include "core/locale/locale_resolver.h"
#include "core/settings/settings_cubit.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/tonal_palette.h"
#include "features/app_update/app_channel.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_installer.h"
#include "l10n/catalogue_protocol_texts.h"

namespace orbel {

// platformDark_ is read from the palette before follow applies the first theme, so system mode
// keeps the platform's own brightness afterwards. A window lightness under 50 counts as dark.
AppearanceController::AppearanceController(SettingsCubit& settings, QWidget* window, QObject* parent)
    : QObject(parent),
      settings_(settings),
      window_(window),
      platformDark_(TonalPalette::lightnessOf(QApplication::palette().color(QPalette::Window)) < 50) {
  // One style everywhere, so the theme looks the same on every platform.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  // This first call always applies, since themeMode_ is still empty.
  follow(settings_.state().locale(), settings_.state().themeMode());
  listener_ =
      settings_.listen([this](const SettingsState& state) { follow(state.locale(), state.themeMode()); });
}

Brightness AppearanceController::brightnessFor(ThemeMode mode) const {
  switch (mode) {
    case ThemeMode::light:
      return Brightness::light;
    case ThemeMode::dark:
      return Brightness::dark;
    case ThemeMode::system:
      break;
  }
  return platformDark_ ? Brightness::dark : Brightness::light;
}

void AppearanceController::apply(const AppTheme& theme) {
  QApplication::setPalette(theme.palette);
  qApp->setStyleSheet(theme.styleSheet);
  QFont font = QApplication::font();
  font.setFamilies(theme.fontFamilies);
  QApplication::setFont(font);
  AppColors::setCurrent(theme.colors);
}

void AppearanceController::setTitlePrefix(const QString& prefix) {
  titlePrefix_ = prefix;
  applyTitle();
}

void AppearanceController::applyTitle() {
  if (!window_) return;
  // With a prefix such as a project name the title reads "prefix — base title". With an empty
  // prefix it is only the base title.
  window_->setWindowTitle(titlePrefix_.isEmpty() ? baseTitle_
                                                 : titlePrefix_ + QStringLiteral(" — ") + baseTitle_);
}

void AppearanceController::follow(const std::optional<QString>& preferredLocale, ThemeMode mode) {
  const QString locale = effectiveLocale(preferredLocale);
  const bool localeChanged = locale != locale_;
  const bool themeChanged = !themeMode_ || *themeMode_ != mode;
  // A settings change that touches neither the effective locale nor the theme mode does nothing.
  if (!localeChanged && !themeChanged) return;
  locale_ = locale;
  themeMode_ = mode;

  if (localeChanged) {
    const AppLocalizations& l10n = *CatalogueInstaller::install(locale).catalogue;
    const AppChannel& channel = AppChannel::current();
    baseTitle_ = windowTitleText(channel, channelLabel(CatalogueProtocolTexts::of(l10n), channel.channel()));
    applyTitle();
    // Screens retranslate on this event; Qt sends it by itself only when its own translator
    // changes, which English does not have.
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::LanguageChange));
  }
  // The theme is rebuilt even on a locale-only change, because its font families come from the
  // locale and the system's general font.
  const QStringList fonts =
      AppTheme::fontFamiliesFor(locale, QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
  apply(AppTheme::of(brightnessFor(mode), fonts));
}

}  // namespace orbel
