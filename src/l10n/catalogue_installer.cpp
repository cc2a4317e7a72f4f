#include "l10n/catalogue_installer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "core/locale/locale_resolver.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

// The translator currently installed, owned by the application object.
QPointer<QTranslator> g_qtTranslator;

}  // namespace

QString CatalogueInstaller::qtTranslationsDir() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

CatalogueInstaller::Result CatalogueInstaller::install(const QString& locale) {
  return install(locale, qtTranslationsDir());
}

CatalogueInstaller::Result CatalogueInstaller::install(const QString& locale,
                                                       const QString& translationsDir) {
  const AppLocalizations& catalogue = lookupAppLocalizations(locale);
  AppLocalizations::setCurrent(catalogue);
  Result result{&catalogue, false};

  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return result;

  if (g_qtTranslator) {
    QCoreApplication::removeTranslator(g_qtTranslator);
    delete g_qtTranslator;
  }
  // QLocale of the bare language picks the usual variant of Qt's files: "pt" finds qtbase_pt_BR,
  // "zh" finds qtbase_zh_CN (the catalogue's Chinese is simplified).
  const QString language = languageOf(catalogue.localeName());
  auto* translator = new QTranslator(app);
  if (language != QLatin1String("en") &&
      translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), translationsDir)) {
    QCoreApplication::installTranslator(translator);
    g_qtTranslator = translator;
    result.qtTranslationsLoaded = true;
  } else {
    delete translator;
  }

  if (qobject_cast<QGuiApplication*>(app) != nullptr) {
    QGuiApplication::setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
  }
  return result;
}

}  // namespace orbel
