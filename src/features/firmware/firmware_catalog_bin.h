#pragma once

#include <QString>
#include <cstdint>

#include "connection/protocol/ruva/ruva_device_app.h"
#include "connection/protocol/ruva/ruva_version.h"

namespace orbel {

// One firmware image the catalogue offers.
struct FirmwareBin {
  RuvaDeviceApp app = RuvaDeviceApp::system;
  RuvaVersion fwVersion;
  QString binUrl;
  std::uint32_t binCrc = 0;        // ruvaCrc32 of the whole image
  std::uint32_t binCheckCode = 0;  // what the board reports for this application after flashing
  std::uint32_t binFlashAddr = 0;  // where the image is written
  QString key;                     // application name + "_" + version text, e.g. "grbl_v1.1.9"

  bool operator==(const FirmwareBin&) const = default;

  static QString keyFor(RuvaDeviceApp app, const RuvaVersion& version) {
    return ruvaAppName(app) + QLatin1Char('_') + version.toString();
  }
};

}  // namespace orbel
