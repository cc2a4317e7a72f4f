/*
 * Picks the interface language by comparing bare language codes. resolveLocale tries the user's
 * explicit choice, then the system's preferred list in its order, then falls back to "en". The
 * shorter overloads fill in the system's list and then the built-in supported list.
 */
#include "core/locale/locale_resolver.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

namespace orbel {

const QStringList& supportedLocales() {
  static const QStringList locales{QStringLiteral("ar"), QStringLiteral("de"), QStringLiteral("en"),
                                   QStringLiteral("fr"), QStringLiteral("it"), QStringLiteral("ja"),
                                   QStringLiteral("ko"), QStringLiteral("pt"), QStringLiteral("ru"),
                                   QStringLiteral("zh")};
  return locales;
}

QString languageOf(const QString& locale) {
  static const QHash<QString, QString> deprecated{
      {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
      {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
      {QStringLiteral("mo"), QStringLiteral("ro")},
  };
  QString code = locale.trimmed();
  // Cuts at the first dash, underscore, dot or at sign, so "sr_RS@latin" gives "sr" and
  // "en-US.UTF-8" gives "en".
  const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[-_.@]")));
  if (cut >= 0) code.truncate(cut);
  code = code.toLower();
  // A code not in the table comes back unchanged, so " IW " gives "he" and "de" stays "de".
  return deprecated.value(code, code);
}

QString resolveLocale(const std::optional<QString>& preferred, const QStringList& supported,
                      const QStringList& systemPreferred) {
  auto match = [&supported](const QString& locale) -> std::optional<QString> {
    const QString language = languageOf(locale);
    for (const QString& candidate : supported) {
      // Returns the supported entry itself, not the name asked for: "fr_CA" against the built-in
      // list gives "fr".
      if (languageOf(candidate) == language) return candidate;
    }
    return std::nullopt;
  };
  // An empty preference counts as none and goes straight to the system's list.
  if (preferred && !preferred->isEmpty()) {
    if (auto hit = match(*preferred)) return *hit;
  }
  for (const QString& locale : systemPreferred) {
    if (auto hit = match(locale)) return *hit;
  }
  return QStringLiteral("en");
}

QString resolveLocale(const std::optional<QString>& preferred, const QStringList& supported) {
  return resolveLocale(preferred, supported, QLocale::system().uiLanguages());
}

QString effectiveLocale(const std::optional<QString>& preferred) {
  return resolveLocale(preferred, supportedLocales());
}

}  // namespace orbel
