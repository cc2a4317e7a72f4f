#pragma once

#include <QByteArray>

#include "features/firmware/firmware_catalog_bin.h"
#include "features/firmware/firmware_catalog_bundle.h"

namespace orbel {

// One image to flash: its bundle, its catalogue entry and the downloaded bytes.
struct FirmwareJob {
  FirmwareBundle bundle;
  FirmwareBin bin;
  QByteArray image;

  bool operator==(const FirmwareJob&) const = default;
};

}  // namespace orbel
