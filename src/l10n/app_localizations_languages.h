#pragma once

#include "l10n/app_localizations.h"

namespace orbel {

// The ten catalogues, each created with its canonical locale name. They differ only in their table.
#define ORBEL_L10N_LANGUAGE(Suffix)                                \
  class AppLocalizations##Suffix final : public AppLocalizations { \
   public:                                                         \
    AppLocalizations##Suffix();                                    \
  };
ORBEL_L10N_LANGUAGE(Ar)
ORBEL_L10N_LANGUAGE(De)
ORBEL_L10N_LANGUAGE(En)
ORBEL_L10N_LANGUAGE(Fr)
ORBEL_L10N_LANGUAGE(It)
ORBEL_L10N_LANGUAGE(Ja)
ORBEL_L10N_LANGUAGE(Ko)
ORBEL_L10N_LANGUAGE(Pt)
ORBEL_L10N_LANGUAGE(Ru)
ORBEL_L10N_LANGUAGE(Zh)
#undef ORBEL_L10N_LANGUAGE

}  // namespace orbel
