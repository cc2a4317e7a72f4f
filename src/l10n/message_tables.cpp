/*
 * Builds one MessageTable per supported language by including the same builder file inside a
 * namespace per language, with ORBEL_L10N_TABLE_FILE naming the messages file it reads. A language
 * whose ORBEL_L10N_HAVE_ macro is undefined or 0 is built from the English messages instead. Its
 * entry in languageTables() then has ownTable false, so callers can tell it from a language with
 * its own texts. languageTables() returns a span over one static constexpr array of ten entries.
 */
#include "l10n/message_tables.h"

#include <array>
#include <cstddef>

// The build defines ORBEL_L10N_HAVE_<LANG>=1 for every messages_<lang>.inc that exists (see
// CMakeLists.txt). A language still without its table shows the English texts until it has one.

#ifndef ORBEL_L10N_HAVE_AR
#define ORBEL_L10N_HAVE_AR 0
#endif
#ifndef ORBEL_L10N_HAVE_DE
// Defaulting each flag to 0 lets the #if blocks below pick English whenever the build did not
// define it.
#define ORBEL_L10N_HAVE_DE 0
#endif
#ifndef ORBEL_L10N_HAVE_FR
#define ORBEL_L10N_HAVE_FR 0
#endif
#ifndef ORBEL_L10N_HAVE_IT
#define ORBEL_L10N_HAVE_IT 0
#endif
#ifndef ORBEL_L10N_HAVE_JA
#define ORBEL_L10N_HAVE_JA 0
#endif
#ifndef ORBEL_L10N_HAVE_KO
#define ORBEL_L10N_HAVE_KO 0
#endif
#ifndef ORBEL_L10N_HAVE_PT
#define ORBEL_L10N_HAVE_PT 0
#endif
#ifndef ORBEL_L10N_HAVE_RU
#define ORBEL_L10N_HAVE_RU 0
#endif
#ifndef ORBEL_L10N_HAVE_ZH
#define ORBEL_L10N_HAVE_ZH 0
#endif

namespace orbel::l10n {

// clang-format off
namespace ar {
#if ORBEL_L10N_HAVE_AR
// The builder file reads this macro, so it is undefined after each include for the next language
// to define it again.
#define ORBEL_L10N_TABLE_FILE "l10n/messages_ar.inc"
#else
// Arabic then gets the English texts, and its entry below is marked as not owning its table.
#define ORBEL_L10N_TABLE_FILE "l10n/messages_en.inc"
#endif
#include "l10n/message_table_builder.inc"
#undef ORBEL_L10N_TABLE_FILE
}  // namespace ar

namespace de {
#if ORBEL_L10N_HAVE_DE
#define ORBEL_L10N_TABLE_FILE "l10n/messages_de.inc"
#else
#define ORBEL_L10N_TABLE_FILE "l10n/messages_en.inc"
#endif
#include "l10n/message_table_builder.inc"
#undef ORBEL_L10N_TABLE_FILE
}  // namespace de

namespace en {
// English always has its own table; it is also the file every language without a table reads.
#define ORBEL_L10N_TABLE_FILE "l10n/messages_en.inc"
#include "l10n/message_table_builder.inc"
#undef ORBEL_L10N_TABLE_FILE
}  // namespace en

namespace fr {
#if ORBEL_L10N_HAVE_FR
#define ORBEL_L10N_TABLE_FILE "l10n/messages_fr.inc"
#else
#define ORBEL_L10N_TABLE_FILE "l10n/messages_en.inc"
#endif
#include "l10n/message_table_builder.inc"
#undef ORBEL_L10N_TABLE_FILE
}  // namespace fr

namespace it {
#if ORBEL_L10N_HAVE_IT
#define ORBEL_L10N_TABLE_FILE "l10n/messages_it.inc"
#else
#define ORBEL_L10N_TABLE_FILE "l10n/messages_en.inc"
#endif
#include "l10n/message_table_builder.inc"
#undef ORBEL_L10N_TABLE_FILE
}  // namespace it

namespace ja {
#if ORBEL_L10N_HAVE_JA
#define ORBEL_L10N_TABLE_FILE "l10n/messages_ja.inc"
#else
#define ORBEL_L10N_TABLE_FILE "l10n/messages_en.inc"
#endif
#include "l10n/message_table_builder.inc"
#undef ORBEL_L10N_TABLE_FILE
}  // namespace ja

namespace ko {
#if ORBEL_L10N_HAVE_KO
#define ORBEL_L10N_TABLE_FILE "l10n/messages_ko.inc"
#else
#define ORBEL_L10N_TABLE_FILE "l10n/messages_en.inc"
#endif
#include "l10n/message_table_builder.inc"
#undef ORBEL_L10N_TABLE_FILE
}  // namespace ko

namespace pt {
#if ORBEL_L10N_HAVE_PT
#define ORBEL_L10N_TABLE_FILE "l10n/messages_pt.inc"
#else
#define ORBEL_L10N_TABLE_FILE "l10n/messages_en.inc"
#endif
#include "l10n/message_table_builder.inc"
#undef ORBEL_L10N_TABLE_FILE
}  // namespace pt

namespace ru {
#if ORBEL_L10N_HAVE_RU
#define ORBEL_L10N_TABLE_FILE "l10n/messages_ru.inc"
#else
#define ORBEL_L10N_TABLE_FILE "l10n/messages_en.inc"
#endif
#include "l10n/message_table_builder.inc"
#undef ORBEL_L10N_TABLE_FILE
}  // namespace ru

namespace zh {
#if ORBEL_L10N_HAVE_ZH
#define ORBEL_L10N_TABLE_FILE "l10n/messages_zh.inc"
#else
// Same pattern as the other languages: its own file when the flag is set, English otherwise.
#define ORBEL_L10N_TABLE_FILE "l10n/messages_en.inc"
#endif
#include "l10n/message_table_builder.inc"
#undef ORBEL_L10N_TABLE_FILE
}  // namespace zh
// clang-format on

std::span<const LanguageTable> languageTables() {
  // Order must match supportedLocales(); the third field repeats the build flag, with English
  // always true.
  static constexpr std::array<LanguageTable, 10> tables{{
      {"ar", &ar::kTable, ORBEL_L10N_HAVE_AR != 0},
      {"de", &de::kTable, ORBEL_L10N_HAVE_DE != 0},
      {"en", &en::kTable, true},
      {"fr", &fr::kTable, ORBEL_L10N_HAVE_FR != 0},
      {"it", &it::kTable, ORBEL_L10N_HAVE_IT != 0},
      {"ja", &ja::kTable, ORBEL_L10N_HAVE_JA != 0},
      {"ko", &ko::kTable, ORBEL_L10N_HAVE_KO != 0},
      {"pt", &pt::kTable, ORBEL_L10N_HAVE_PT != 0},
      {"ru", &ru::kTable, ORBEL_L10N_HAVE_RU != 0},
      {"zh", &zh::kTable, ORBEL_L10N_HAVE_ZH != 0},
  }};
  // The span views static storage, so it never outlives the array it points into.
  return tables;
}

}  // namespace orbel::l10n
