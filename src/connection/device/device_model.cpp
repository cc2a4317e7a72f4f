/*
 * Keeps the fixed table of known models and matches an identify code against it by linear search;
 * a generic GRBL board instead gets a model of code 0 whose name comes from its banner.
 */
#include "connection/device/device_model.h"

namespace orbel {

const std::vector<DeviceModel>& knownModels() {
  static const std::vector<DeviceModel> models = {
      {0x30, QStringLiteral("Ruva Tern")},         {0x31, QStringLiteral("Ruva Tern Duo")},
      {0x32, QStringLiteral("Ruva Tern Ultra")},   {0x33, QStringLiteral("Ruva Tern Grand")},
      {0x34, QStringLiteral("Ruva Heron")},        {0x35, QStringLiteral("Ruva Tern Grand II")},
      {0x36, QStringLiteral("Ruva Plover")},       {0x37, QStringLiteral("Ruva Plover Duo")},
      {0x38, QStringLiteral("Ruva Osprey")},       {0x39, QStringLiteral("Ruva Osprey C")},
      {0x40, QStringLiteral("Ruva Heron II")},     {0x41, QStringLiteral("Ruva Wren")},
      {0x42, QStringLiteral("Ruva Wren Ultra")},   {0x43, QStringLiteral("Ruva TernGrandII")},
      {0x44, QStringLiteral("Ruva TernGrandII+")}, {0x45, QStringLiteral("Ruva HeronII")},
      {0x46, QStringLiteral("Ruva HeronII+")},
  };
  return models;
}

// Traced: "Grbl 1.1h ['$' for help]" is cut before '[' to "Grbl 1.1h " and trimmed to "Grbl 1.1h".
// With no '[' indexOf gives -1, and left(-1) keeps the whole banner.
DeviceModel DeviceModel::genericGrbl(const QString& banner) {
  QString name = banner.left(banner.indexOf(QLatin1Char('['))).trimmed();
  // The banner is outside input shown on screens: keep it short and printable.
  name.truncate(40);
  // Every character outside printable ASCII, tabs and non-Latin letters included, becomes '?'.
  for (QChar& c : name) {
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) c = QLatin1Char('?');
  }
  return {0, name.isEmpty() ? QStringLiteral("GRBL") : name, DeviceFamily::genericGrbl};
}

std::optional<DeviceModel> findKnownModel(int code) {
  for (const DeviceModel& model : knownModels()) {
    if (model.code == code) return model;
  }
  return std::nullopt;
}

}  // namespace orbel
