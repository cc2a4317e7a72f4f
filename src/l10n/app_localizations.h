#pragma once

#include <QString>
#include <stdexcept>

#include "l10n/message_arg.h"
#include "l10n/message_table.h"

namespace orbel {

// The message catalogue: one accessor per message key (message_keys.inc). Plain messages return
// their text; templates take their arguments in order and return the composed text. Each
// language is a table of texts (messages_<lang>.inc); the implementations below differ only in
// their table and locale name.
class AppLocalizations {
 public:
  AppLocalizations(const AppLocalizations&) = delete;
  AppLocalizations& operator=(const AppLocalizations&) = delete;
  virtual ~AppLocalizations() = default;

  // The canonical locale name this catalogue was created with ("de", "zh", ...).
  const QString& localeName() const { return localeName_; }

  // False while the language has no table of its own yet and shows the English texts.
  bool hasOwnTable() const { return ownTable_; }

  // True when the locale's language code is one of the ten ("pt_BR", "zh-Hant-TW" included).
  static bool isSupported(const QString& locale);

  // The catalogue installed for the screens (installCatalogue), English until one is installed.
  static const AppLocalizations& of();
  static void setCurrent(const AppLocalizations& catalogue);

#define ORBEL_L10N_MESSAGE(key) QString key() const;
#define ORBEL_L10N_TEMPLATE1(key, a) QString key(const MessageArg& a) const;
#define ORBEL_L10N_TEMPLATE2(key, a, b) QString key(const MessageArg& a, const MessageArg& b) const;
#define ORBEL_L10N_TEMPLATE3(key, a, b, c) \
  QString key(const MessageArg& a, const MessageArg& b, const MessageArg& c) const;
#include "l10n/message_keys.inc"
#undef ORBEL_L10N_MESSAGE
#undef ORBEL_L10N_TEMPLATE1
#undef ORBEL_L10N_TEMPLATE2
#undef ORBEL_L10N_TEMPLATE3

 protected:
  AppLocalizations(QString localeName, const l10n::MessageTable& table, bool ownTable);

 private:
  QString localeName_;
  const l10n::MessageTable* table_;
  bool ownTable_;
};

// A locale whose language the catalogue does not have.
class UnsupportedLocaleError : public std::invalid_argument {
 public:
  explicit UnsupportedLocaleError(const QString& locale);
  const QString& locale() const { return locale_; }

 private:
  QString locale_;
};

// The catalogue of a locale, picked by its language code alone (deprecated ISO 639 codes
// replaced by their current ones). Throws UnsupportedLocaleError for any other language.
// Catalogues are immutable and live for the whole process.
const AppLocalizations& lookupAppLocalizations(const QString& locale);

}  // namespace orbel
