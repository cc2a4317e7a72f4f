/*
 * Implements the catalogue: each language class takes its table from its languageTables entry, and
 * the message keys file expands into one accessor per key that returns the table's text or
 * composes it with its arguments. lookupAppLocalizations maps a locale's language to one of ten
 * function-local static catalogues that live for the process, and of() returns whichever one
 * setCurrent stored, or English.
 */
#include "l10n/app_localizations.h"

#include <QStringList>
#include <atomic>
#include <initializer_list>
#include <utility>

#include "core/locale/locale_resolver.h"
#include "l10n/app_localizations_languages.h"
#include "l10n/message_tables.h"

namespace orbel {

namespace {

// Replaces {0}, {1}, ... in one pass. Arguments are inserted as they are: a "{1}" or "%1" inside an
// argument stays literal text.
QString compose(const char* pattern, std::initializer_list<const MessageArg*> args) {
  const QString text = QString::fromUtf8(pattern);
  QString out;
  out.reserve(text.size() + 32);
  qsizetype i = 0;
  while (i < text.size()) {
    // Only one digit between braces counts: "{10}" and "{x}" are copied literally, and "{2}" with
    // two arguments stays as text.
    if (text[i] == u'{' && i + 2 < text.size() && text[i + 2] == u'}' && text[i + 1].isDigit()) {
      const auto index = static_cast<std::size_t>(text[i + 1].unicode() - u'0');
      if (index < args.size()) {
        // "{0} of {1}" with arguments whose text is 3 and 7 gives "3 of 7"; inserted text is not
        // scanned again.
        out += (*(args.begin() + index))->text();
        i += 3;
        continue;
      }
    }
    out += text[i];
    ++i;
  }
  return out;
}

// Every code the constructors below pass must have an entry here; there is no fallback table.
const l10n::LanguageTable& tableFor(const char* locale) {
  for (const l10n::LanguageTable& entry : l10n::languageTables()) {
    if (qstrcmp(entry.locale, locale) == 0) return entry;
  }
  Q_UNREACHABLE();
}

// Atomic so of() and setCurrent may run on different threads; only the pointer is stored, so the
// installed catalogue must outlive its use, as the statics of lookupAppLocalizations do.
std::atomic<const AppLocalizations*> g_current{nullptr};

}  // namespace

AppLocalizations::AppLocalizations(QString localeName, const l10n::MessageTable& table, bool ownTable)
    : localeName_(std::move(localeName)), table_(&table), ownTable_(ownTable) {}

// Each language's locale name, table and ownTable flag come from the same languageTables entry,
// found by its code.
#define ORBEL_L10N_LANGUAGE(Suffix, code)              \
  AppLocalizations##Suffix::AppLocalizations##Suffix() \
      : AppLocalizations(QStringLiteral(code), *tableFor(code).table, tableFor(code).ownTable) {}
ORBEL_L10N_LANGUAGE(Ar, "ar")
ORBEL_L10N_LANGUAGE(De, "de")
ORBEL_L10N_LANGUAGE(En, "en")
ORBEL_L10N_LANGUAGE(Fr, "fr")
ORBEL_L10N_LANGUAGE(It, "it")
ORBEL_L10N_LANGUAGE(Ja, "ja")
ORBEL_L10N_LANGUAGE(Ko, "ko")
ORBEL_L10N_LANGUAGE(Pt, "pt")
ORBEL_L10N_LANGUAGE(Ru, "ru")
ORBEL_L10N_LANGUAGE(Zh, "zh")
#undef ORBEL_L10N_LANGUAGE

#define ORBEL_L10N_MESSAGE(key)            \
  QString AppLocalizations::key() const {  \
    return QString::fromUtf8(table_->key); \
  }
#define ORBEL_L10N_TEMPLATE1(key, a)                         \
  QString AppLocalizations::key(const MessageArg& a) const { \
    return compose(table_->key, {&a});                       \
  }
#define ORBEL_L10N_TEMPLATE2(key, a, b)                                           \
  QString AppLocalizations::key(const MessageArg& a, const MessageArg& b) const { \
    return compose(table_->key, {&a, &b});                                        \
  }
#define ORBEL_L10N_TEMPLATE3(key, a, b, c)                                                             \
  QString AppLocalizations::key(const MessageArg& a, const MessageArg& b, const MessageArg& c) const { \
    return compose(table_->key, {&a, &b, &c});                                                         \
  }
#include "l10n/message_keys.inc"
#undef ORBEL_L10N_MESSAGE
#undef ORBEL_L10N_TEMPLATE1
#undef ORBEL_L10N_TEMPLATE2
#undef ORBEL_L10N_TEMPLATE3

bool AppLocalizations::isSupported(const QString& locale) {
  // Compares the language code alone, so any region or script suffix passes when its language
  // does.
  return supportedLocales().contains(languageOf(locale));
}

const AppLocalizations& AppLocalizations::of() {
  const AppLocalizations* current = g_current.load();
  // Until setCurrent runs, English comes from lookupAppLocalizations, which builds the catalogues
  // on first use.
  return current != nullptr ? *current : lookupAppLocalizations(QStringLiteral("en"));
}

void AppLocalizations::setCurrent(const AppLocalizations& catalogue) {
  g_current.store(&catalogue);
}

// The message lists every supported language, naming the valid choices.
UnsupportedLocaleError::UnsupportedLocaleError(const QString& locale)
    : std::invalid_argument(
          QStringLiteral("Unsupported locale \"%1\": the message catalogue has the languages %2")
              .arg(locale, supportedLocales().join(QStringLiteral(", ")))
              .toStdString()),
      locale_(locale) {}

const AppLocalizations& lookupAppLocalizations(const QString& locale) {
  static const AppLocalizationsAr ar;
  static const AppLocalizationsDe de;
  static const AppLocalizationsEn en;
  static const AppLocalizationsFr fr;
  static const AppLocalizationsIt it;
  static const AppLocalizationsJa ja;
  static const AppLocalizationsKo ko;
  static const AppLocalizationsPt pt;
  static const AppLocalizationsRu ru;
  static const AppLocalizationsZh zh;
  // Function-local statics are built once, on the first lookup, with initialisation the language
  // makes thread-safe.
  static const std::pair<const char*, const AppLocalizations*> catalogues[] = {
      {"ar", &ar}, {"de", &de}, {"en", &en}, {"fr", &fr}, {"it", &it},
      {"ja", &ja}, {"ko", &ko}, {"pt", &pt}, {"ru", &ru}, {"zh", &zh}};
  const QString language = languageOf(locale);
  for (const auto& [code, catalogue] : catalogues) {
    if (language == QLatin1String(code)) return *catalogue;
  }
  // A language outside the ten throws instead of falling back to English.
  throw UnsupportedLocaleError(locale);
}

}  // namespace orbel
