#pragma once

#include <QString>

namespace orbel {

class AppLocalizations;

// Makes a locale's catalogue the one the screens use (AppLocalizations::of), loads Qt's own
// translations of standard controls ("qtbase_<lang>" from translationsDir) into the application
// and sets the layout direction (right to left for Arabic). Calling it again replaces all three.
// Call it after the QGuiApplication/QApplication exists; the locale must be supported (the
// effective locale always is), else UnsupportedLocaleError.
class CatalogueInstaller {
 public:
  struct Result {
    const AppLocalizations* catalogue = nullptr;
    bool qtTranslationsLoaded = false;  // false when the platform has no qtbase file for it
  };

  static Result install(const QString& locale);
  static Result install(const QString& locale, const QString& translationsDir);

  // Qt's translations folder (QLibraryInfo::TranslationsPath).
  static QString qtTranslationsDir();
};

}  // namespace orbel
