/*
 * Turns a running time in seconds into localized text, choosing seconds, minutes and seconds, or
 * hours and minutes by size, and can wrap that text in an "about" phrase for estimates.
 */
#include "design/motion/job_duration_text.h"

#include <cmath>

#include "l10n/app_localizations.h"

namespace orbel {

QString jobDurationText(const AppLocalizations& l10n, double seconds) {
  const double clamped = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
  // NaN, infinity and negative input become 0, and the cap at 1e12 keeps llround within qint64.
  const auto whole = static_cast<qint64>(std::llround(std::min(clamped, 1e12)));
  if (whole < 60) return l10n.jobDurationSeconds(whole);
  if (whole < 3600) return l10n.jobDurationMinutes(whole / 60, whole % 60);
  // From an hour on, the time is rounded to the nearest minute: 3689 s gives (3689 + 30) / 60 = 61
  // minutes, shown as 1 h 1 min.
  const qint64 minutes = (whole + 30) / 60;
  return l10n.jobDurationHours(minutes / 60, minutes % 60);
}

QString jobDurationEstimateText(const AppLocalizations& l10n, double seconds) {
  return l10n.jobDurationAbout(jobDurationText(l10n, seconds));
}

}  // namespace orbel
