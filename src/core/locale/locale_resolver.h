#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orbel {

// The interface languages, in this order. Only the language code counts.
const QStringList& supportedLocales();

// The language code of a locale name ("fr_CA", "fr-CA", "fr" give "fr"), lower case, with
// deprecated ISO 639 codes replaced by their current ones ("iw" → "he", "in" → "id", ...).
QString languageOf(const QString& locale);

// The preferred locale's language when supported; else the first of the system's preferred
// locales, in their order, whose language is supported; else "en".
QString resolveLocale(const std::optional<QString>& preferred, const QStringList& supported,
                      const QStringList& systemPreferred);
QString resolveLocale(const std::optional<QString>& preferred, const QStringList& supported);

// resolveLocale over the ten supported locales and the operating system's preferences.
QString effectiveLocale(const std::optional<QString>& preferred);

}  // namespace orbel
