/*
 * Gathers what a connected engraver's session reports into a DeviceInfo value and turns it into
 * labelled rows for the device page. DeviceInfo::of reads the session once. deviceInfoRows then
 * adds a row for each fact that is known, and uses the two helpers to format the GRBL version and
 * the storage size.
 */
#include "features/device/device_info_rows.h"

#include "connection/device/device_session.h"
#include "connection/protocol/ruva/ruva_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue_protocol_texts.h"

namespace orbel {

DeviceInfo DeviceInfo::of(const DeviceSession& session) {
  DeviceInfo info;
  if (session.model()) info.modelName = session.model()->name;
  if (session.systemStatus()) info.systemError = session.systemStatus()->error.code;
  info.bundle = session.bundle();
  if (session.grblInfo() && !session.grblInfo()->version.isEmpty())
    info.grblVersion = session.grblInfo()->version;
  info.travelX = session.travelMaxX();
  info.travelY = session.travelMaxY();
  // The valid size of the storage is used when the session has one; otherwise the raw storage size
  // is shown.
  info.storageBytes = session.sFlashValidSize().value_or(session.sFlashSize());
  return info;
}

QString grblVersionText(const QString& reported) {
  // "$I" answers "[VER:1.1h.20190825:build info]"; the version is what comes before the colon.
  const qsizetype colon = reported.indexOf(QLatin1Char(':'));
  // Text without a colon is shown unchanged. The build part is trimmed, so "1.1h: " shows as plain
  // "1.1h".
  if (colon < 0) return reported;
  const QString build = reported.mid(colon + 1).trimmed();
  const QString version = reported.left(colon);
  return build.isEmpty() ? version : version + QStringLiteral(" (") + build + QLatin1Char(')');
}

QString formatStorageSize(std::int64_t bytes) {
  const auto scaled = [](double value, const char* unit) -> QString {
    // Only a fractional value under 10 gets one decimal. For example, 1536 bytes give 1.5 and show
    // as "1.5 KB", exactly 1048576 bytes show as "1 MB", and 15.7 MiB rounds to "16 MB".
    const int decimals = value < 10 && value != static_cast<std::int64_t>(value) ? 1 : 0;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(unit);
  };
  if (bytes >= 1024 * 1024) return scaled(static_cast<double>(bytes) / (1024.0 * 1024.0), "MB");
  if (bytes >= 1024) return scaled(static_cast<double>(bytes) / 1024.0, "KB");
  return QString::number(bytes) + QStringLiteral(" B");
}

std::vector<DeviceInfoRow> deviceInfoRows(const AppLocalizations& l10n, const DeviceInfo& info) {
  std::vector<DeviceInfoRow> rows;
  rows.push_back({l10n.deviceIdTitle(), info.modelName.value_or(QStringLiteral("-"))});
  if (info.systemError != 0) {
    // Shown in lowercase hex without padding, so 255 becomes "0xff".
    rows.push_back({l10n.deviceErrorCode(), QStringLiteral("0x") + QString::number(info.systemError, 16)});
  }
  if (info.bundle) {
    rows.push_back({l10n.firmwareTitle(), bundleStatusLabel(CatalogueProtocolTexts::of(l10n), *info.bundle)});
  }
  if (info.grblVersion) rows.push_back({QStringLiteral("GRBL"), grblVersionText(*info.grblVersion)});
  // Both sides must be positive; when only one side is known, no work-area row appears.
  if (info.travelX > 0 && info.travelY > 0) {
    rows.push_back({l10n.deviceWorkArea(), QString::number(info.travelX) + QStringLiteral(" × ") +
                                               QString::number(info.travelY) + QStringLiteral(" mm")});
  }
  if (info.storageBytes > 0) rows.push_back({l10n.deviceStorage(), formatStorageSize(info.storageBytes)});
  return rows;
}

}  // namespace orbel
