#pragma once

#include <cstddef>
#include <string_view>

namespace orbel::l10n {

// The texts of one language, one UTF-8 pattern per message key, in the order of message_keys.inc.
// Templates mark their arguments {0}, {1}, ...
struct MessageTable {
#define ORBEL_L10N_MESSAGE(key) const char* key;
#define ORBEL_L10N_TEMPLATE1(key, a) const char* key;
#define ORBEL_L10N_TEMPLATE2(key, a, b) const char* key;
#define ORBEL_L10N_TEMPLATE3(key, a, b, c) const char* key;
#include "l10n/message_keys.inc"
#undef ORBEL_L10N_MESSAGE
#undef ORBEL_L10N_TEMPLATE1
#undef ORBEL_L10N_TEMPLATE2
#undef ORBEL_L10N_TEMPLATE3
};

inline constexpr std::size_t kMessageKeyCount = 0
#define ORBEL_L10N_MESSAGE(key) +1
#define ORBEL_L10N_TEMPLATE1(key, a) +1
#define ORBEL_L10N_TEMPLATE2(key, a, b) +1
#define ORBEL_L10N_TEMPLATE3(key, a, b, c) +1
#include "l10n/message_keys.inc"
#undef ORBEL_L10N_MESSAGE
#undef ORBEL_L10N_TEMPLATE1
#undef ORBEL_L10N_TEMPLATE2
#undef ORBEL_L10N_TEMPLATE3
    ;

// True when the pattern uses each of the placeholders {0} .. {arity-1} exactly once and no other
// placeholder; a plain message (arity 0) has none. Checked at compile time for every table.
constexpr bool placeholdersValid(std::string_view pattern, int arity) {
  int seen[10] = {};
  for (std::size_t i = 0; i + 2 < pattern.size(); ++i) {
    const char digit = pattern[i + 1];
    if (pattern[i] != '{' || digit < '0' || digit > '9' || pattern[i + 2] != '}') continue;
    const int index = digit - '0';
    if (index >= arity) return false;
    ++seen[index];
  }
  for (int index = 0; index < arity; ++index) {
    if (seen[index] != 1) return false;
  }
  return true;
}

}  // namespace orbel::l10n
