#pragma once

#include <span>

#include "l10n/message_table.h"

namespace orbel::l10n {

struct LanguageTable {
  const char* locale;  // canonical locale name: "ar", "de", ...
  const MessageTable* table;
  bool ownTable;  // false while the language has no table yet and English stands in
};

// The ten languages, in the order of supportedLocales().
std::span<const LanguageTable> languageTables();

}  // namespace orbel::l10n
