#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "connection/protocol/grbl/grbl_device_info.h"
#include "connection/protocol/ruva/bundle_status.h"
#include "connection/protocol/ruva/ruva_system_status.h"

namespace orbel {

class AppLocalizations;
class DeviceSession;

// What the device page tells about a connected engraver, read once from its session.
struct DeviceInfo {
  std::optional<QString> modelName;
  int systemError = 0;
  std::optional<BundleStatus> bundle;
  std::optional<QString> grblVersion;
  int travelX = 0;
  int travelY = 0;
  std::int64_t storageBytes = 0;  // usable job storage; 0 = none

  bool operator==(const DeviceInfo&) const = default;

  static DeviceInfo of(const DeviceSession& session);
};

struct DeviceInfoRow {
  QString label;
  QString value;
  bool operator==(const DeviceInfoRow&) const = default;
};

// The rows in the page's order: model ("-" unknown), the board's error code when not 0, the
// firmware bundle, the GRBL version, the work area and the storage, each only when known.
std::vector<DeviceInfoRow> deviceInfoRows(const AppLocalizations& l10n, const DeviceInfo& info);
// Bytes as the page shows a storage size: "15 MB", "512 KB", "900 B" (binary units, 1 decimal
// below 10).
QString formatStorageSize(std::int64_t bytes);
// GRBL's reported version as the page shows it: "1.1h.20190825:" → "1.1h.20190825",
// "1.1h.20190825:LASER" → "1.1h.20190825 (LASER)".
QString grblVersionText(const QString& reported);

}  // namespace orbel
