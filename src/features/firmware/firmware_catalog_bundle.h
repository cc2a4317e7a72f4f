#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "connection/protocol/ruva/bundle_status.h"
#include "connection/protocol/ruva/ruva_version.h"
#include "features/firmware/firmware_catalog_ranges.h"

namespace orbel {

// A tested combination of firmware images, with the boards it suits.
struct FirmwareBundle {
  QString bundleType;  // as written in the catalogue
  QString channel;     // "release", "preview" or "debug"
  int number = 0;
  int channelCode = 0;  // number plus 0 (debug), 100 (preview) or 200 (release)
  RuvaVersion bundleVersion;
  QStringList binKeys;
  FirmwareVersionRange hwSupported;
  FirmwareModelSet modelSupported;
  QString releaseDate;
  QString releaseNote;
  QString comment;

  bool operator==(const FirmwareBundle&) const = default;

  // formatChannelVersion of channel, number and version; also the text form.
  QString display() const { return formatChannelVersion(channel, number, bundleVersion); }
  QString toString() const { return display(); }

  bool supports(const RuvaVersion& hardwareVersion, std::uint32_t modelCode) const {
    return modelSupported.contains(modelCode) && hwSupported.contains(hardwareVersion);
  }

  // A higher version than the board's bundle, or the same version on a higher channel code.
  bool newerThanStatus(const BundleStatus& status) const {
    return bundleVersion > status.version ||
           (bundleVersion == status.version && status.channelCode < channelCode);
  }
};

}  // namespace orbel
