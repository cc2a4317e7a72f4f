#pragma once

#include <QString>

namespace orbel {

class AppLocalizations;

// A running time as people say it: "40 s", "12 min 40 s", "2 h 5 min" (rounded to the second, or
// to the minute from an hour on).
QString jobDurationText(const AppLocalizations& l10n, double seconds);
// The same as an estimate: "about 12 min 40 s".
QString jobDurationEstimateText(const AppLocalizations& l10n, double seconds);

}  // namespace orbel
