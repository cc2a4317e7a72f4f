/*
 * Turns job check results into the localized strings of the job confirmations: open-contour lists,
 * out-of-range rows, storage and firmware notices. Sizes and coordinates in millimetres are
 * printed with one decimal, and shared pieces such as travel, range and overflow are reused by the
 * out-of-range and preview-collision texts. StartJobRules::rateLimit converts the rate-limit
 * setting into bytes per second.
 */
#include "features/job/job_confirm_texts.h"

#include <QStringList>

#include "connection/protocol/ruva/ruva_labels.h"
#include "core/settings/settings_state.h"
#include "design/model/localized_names.h"
#include "features/job/job_formats.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_protocol_texts.h"

namespace orbel {

namespace {

// Fixed notation with one decimal, for example 120 gives "120.0" and -5 gives "-5.0".
QString one(double v) {
  return QString::number(v, 'f', 1);
}

}  // namespace

QString JobConfirmTexts::openContoursBody(const OpenContourReport& report) {
  const AppLocalizations& l10n = AppLocalizations::of();
  QString names;
  // The localized group names are used only when the report has exactly as many groups as entries;
  // otherwise the report builds the names itself.
  if (report.groups.size() == report.entries.size()) {
    QStringList list;
    for (const DesignGroup& group : report.groups) list << localizedGroupName(group, l10n);
    names = list.join(l10n.listSeparator());
  } else {
    names = report.names();
  }
  return l10n.confirmOpenContoursBody(names, report.total());
}

// Example: a 400 by 300 work area gives "400.0 × 300.0 mm".
QString JobConfirmTexts::travel(const QSizeF& workArea) {
  return one(workArea.width()) + QStringLiteral(" × ") + one(workArea.height()) + QStringLiteral(" mm");
}

QString JobConfirmTexts::range(const Rect& rect) {
  return QStringLiteral("X ") + one(rect.left) + QStringLiteral(" ~ ") + one(rect.right) +
         QStringLiteral("    Y ") + one(rect.top) + QStringLiteral(" ~ ") + one(rect.bottom) +
         QStringLiteral(" mm");
}

// Only sides with a positive overflow are listed, in the order left, right, bottom, top. Example:
// left 5 and top 2 give two parts joined by the locale's list separator; no overflow at all gives
// "—".
QString JobConfirmTexts::overflow(const JobOverflow& over) {
  const AppLocalizations& l10n = AppLocalizations::of();
  QStringList parts;
  if (over.left > 0) parts << l10n.confirmDirLeftMm(one(over.left));
  if (over.right > 0) parts << l10n.confirmDirRightMm(one(over.right));
  if (over.bottom > 0) parts << l10n.confirmDirBottomMm(one(over.bottom));
  if (over.top > 0) parts << l10n.confirmDirTopMm(one(over.top));
  return parts.isEmpty() ? QStringLiteral("—") : parts.join(l10n.listSeparator());
}

OutOfRangeTexts JobConfirmTexts::outOfRange(const JobBounds& bounds) {
  const AppLocalizations& l10n = AppLocalizations::of();
  // contentOut picks between the content texts and the overscan texts; only the overscan body
  // quotes largestOverscan.
  const bool content = bounds.contentOut();
  // With no offending rectangle, a default Rect feeds the range and overflow rows.
  const Rect rect = bounds.offending().value_or(Rect{});
  return {
      content ? l10n.confirmContentOutOfRangeTitle() : l10n.confirmOverscanOutOfRangeTitle(),
      content ? l10n.confirmContentOutOfRangeBody() : l10n.confirmOverscanBody(one(bounds.largestOverscan)),
      travel(bounds.workArea),
      range(rect),
      overflow(bounds.overflowOf(rect)),
      content ? l10n.confirmOutOfRangeAdvice() : l10n.confirmOverscanAdvice()};
}

OutOfRangeTexts JobConfirmTexts::previewCollision(const Rect& rect, const QSizeF& workArea) {
  const AppLocalizations& l10n = AppLocalizations::of();
  // A JobBounds with only its work area set, used just to measure how far the rectangle passes the
  // travel.
  JobBounds bounds;
  bounds.workArea = workArea;
  return {
      l10n.confirmPreviewCollisionTitle(), l10n.confirmPreviewCollisionBody(),  travel(workArea), range(rect),
      overflow(bounds.overflowOf(rect)),   l10n.confirmPreviewCollisionAdvice()};
}

JobNotice JobConfirmTexts::storageFallback(const FlowPlanRejected& rejection) {
  const AppLocalizations& l10n = AppLocalizations::of();
  // Both the job size and the capacity pass through fmtJobSize. tooLargeMaxed gets the maxed
  // texts; every other kind gets the upgradable ones.
  const QString size = fmtJobSize(rejection.totalLen);
  const QString free = fmtJobSize(rejection.capacity);
  if (rejection.kind == FlowRejectKind::tooLargeMaxed)
    return {l10n.confirmStorageFullTitle(), l10n.confirmStorageMaxedBody(size, free),
            l10n.confirmStorageMaxedHint()};
  return {l10n.confirmStorageFullTitle(), l10n.confirmStorageUpgradableBody(size, free),
          l10n.confirmStorageUpgradableHint()};
}

JobNotice JobConfirmTexts::flowRejected(const FlowPlanRejected& rejection) {
  const AppLocalizations& l10n = AppLocalizations::of();
  switch (rejection.kind) {
    case FlowRejectKind::tooLargeMaxed:
    case FlowRejectKind::tooLargeUpgradable:
      return storageFallback(rejection);
    case FlowRejectKind::noFlash:
      return {l10n.confirmNoFlashTitle(), l10n.confirmNoFlashBody(), l10n.confirmNoFlashHint()};
    case FlowRejectKind::firmwareNoInfo:
      return {l10n.confirmFirmwareTooOldTitle(), l10n.confirmFirmwareNoInfoBody(),
              l10n.confirmUpgradeFirmwareHint()};
    case FlowRejectKind::firmwareTooOld: {
      // The label shown falls back in turn: the bundle's status label, then a non-empty firmware
      // text, then "unknown".
      QString label = l10n.labelUnknown();
      if (rejection.bundle)
        label = bundleStatusLabel(CatalogueProtocolTexts::of(l10n), *rejection.bundle);
      else if (rejection.firmwareText && !rejection.firmwareText->isEmpty())
        label = *rejection.firmwareText;
      return {l10n.confirmFirmwareTooOldTitle(), l10n.confirmFirmwareTooOldBody(label),
              l10n.confirmUpgradeFirmwareHint()};
    }
  }
  // Reached only for a kind outside the cases above; it returns empty texts.
  return {};
}

std::optional<std::int64_t> StartJobRules::rateLimit(const SettingsState& settings) {
  if (!settings.flowRateLimitEnabled()) return std::nullopt;
  // Widened to 64 bits before multiplying, so the product cannot overflow an int. Example: 64 kbps
  // gives 65536 bytes per second.
  return static_cast<std::int64_t>(settings.flowRateLimitKbps()) * 1024;
}

}  // namespace orbel
