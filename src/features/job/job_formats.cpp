/*
 * Turns byte counts, transfer rates, durations, fractions and runtime failure reasons into short
 * display strings for the job dialogs and progress cards. Sizes and rates choose their unit by
 * comparing against 1024-based thresholds. Durations, byte counts under 1 KiB in the dialogs,
 * trouble counts and known failure reasons take their words from the localization catalogue.
 * fmtSpeedWithEta builds on fmtSpeed and fmtDuration.
 */
#include "features/job/job_formats.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "connection/protocol/grbl/grbl_error_text.h"
#include "l10n/app_localizations.h"

namespace orbel {

namespace {

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * 1024;

}  // namespace

// From 1048576 bytes up the size is in MB with one decimal, under 1024 it is in localized bytes,
// and in between it is in whole KB: 3000 bytes is 2.93 KiB, which shows as "3 KB".
QString fmtJobSize(std::int64_t bytes) {
  if (bytes >= kMiB)
    return QString::number(static_cast<double>(bytes) / kMiB, 'f', 1) + QStringLiteral(" MB");
  // Every value reaching this point is below 1024, negatives included, so the cast to int cannot
  // overflow.
  if (bytes < kKiB) return AppLocalizations::of().labelBytes(static_cast<int>(bytes));
  return QString::number(static_cast<double>(bytes) / kKiB, 'f', 0) + QStringLiteral(" KB");
}

QString fmtCardSize(std::int64_t bytes) {
  // The same thresholds as fmtJobSize, but with one more decimal and no space before the unit:
  // 1536 gives "1.5KB". Raw byte counts carry no unit at all.
  if (bytes >= kMiB) return QString::number(static_cast<double>(bytes) / kMiB, 'f', 2) + QStringLiteral("MB");
  if (bytes < kKiB) return QString::number(bytes);
  return QString::number(static_cast<double>(bytes) / kKiB, 'f', 1) + QStringLiteral("KB");
}

QString fmtSpeed(double bytesPerSecond) {
  if (bytesPerSecond >= kMiB) return QString::number(bytesPerSecond / kMiB, 'f', 2) + QStringLiteral("MB/s");
  if (bytesPerSecond >= kKiB) return QString::number(bytesPerSecond / kKiB, 'f', 1) + QStringLiteral("KB/s");
  // A negative rate shows as "0B/s" rather than a negative number.
  return QString::number(std::llround(std::max(0.0, bytesPerSecond))) + QStringLiteral("B/s");
}

QString fmtDuration(double seconds) {
  const AppLocalizations& l10n = AppLocalizations::of();
  // Negative input counts as zero. For example, 200 s is 3 min 20 s, and 3900 s is 65 minutes,
  // which shows as 1 h 5 min.
  const long long total = std::llround(std::max(0.0, seconds));
  if (total < 60) return l10n.offlineDurationSeconds(static_cast<int>(total));
  const long long minutes = total / 60;
  // From one hour on, the leftover seconds are dropped.
  if (minutes >= 60)
    return l10n.offlineDurationHoursMinutes(static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
  const long long rest = total % 60;
  if (rest == 0) return l10n.offlineDurationMinutes(static_cast<int>(minutes));
  return l10n.offlineDurationMinutesSeconds(static_cast<int>(minutes), static_cast<int>(rest));
}

QString fmtSpeedWithEta(double bytesPerSecond, std::int64_t remainingBytes) {
  const QString speed = fmtSpeed(bytesPerSecond);
  // The ETA is added only when both the rate and the remaining bytes are positive, so a zero rate
  // never reaches the division.
  if (bytesPerSecond <= 0 || remainingBytes <= 0) return speed;
  return AppLocalizations::of().offlineSpeedWithEta(
      speed, fmtDuration(static_cast<double>(remainingBytes) / bytesPerSecond));
}

QString offlineTroubleLine(const GrblRuntimeState& state) {
  const AppLocalizations& l10n = AppLocalizations::of();
  QStringList parts;
  if (state.offlineRetransmits > 0)
    parts << l10n.offlineRetransmitCount(static_cast<int>(state.offlineRetransmits));
  if (state.offlineReconnects > 0)
    parts << l10n.offlineReconnectCount(static_cast<int>(state.offlineReconnects));
  if (state.offlineDropCount > 0) parts << l10n.offlineDropCount(static_cast<int>(state.offlineDropCount));
  return parts.join(QStringLiteral(" · "));
}

QString streamFailureText(const QString& reason) {
  const AppLocalizations& l10n = AppLocalizations::of();
  // Exact reason words are matched first, then the GRBL "error:" and "ALARM:" prefixes. Any other
  // reason is shown verbatim.
  if (reason == QLatin1String("Alarm")) return l10n.confirmDeviceAlarmTitle();
  if (reason == QLatin1String("disconnected") || reason == QLatin1String("detached"))
    return l10n.disconnectTitle();
  if (reason.startsWith(QLatin1String("error:")) || reason.startsWith(QLatin1String("ALARM:")))
    return describeGrblError(reason);
  return reason.isEmpty() ? l10n.offlineUnknownError() : reason;
}

QString fmtPercent(double fraction) {
  // NaN and infinity become 0%, and a fraction of 0.5 becomes "50%".
  const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  return QString::number(std::llround(clamped * 100)) + QStringLiteral("%");
}

}  // namespace orbel
