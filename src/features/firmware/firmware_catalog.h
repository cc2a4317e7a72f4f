#pragma once

#include <QSet>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

#include "features/firmware/firmware_catalog_bin.h"
#include "features/firmware/firmware_catalog_bundle.h"
#include "features/firmware/firmware_catalog_format_error.h"

namespace orbel {

// The firmware section of the maker's catalogue: the valid bundles in document order and the
// valid images by key.
struct FirmwareCatalog {
  std::vector<FirmwareBundle> bundles;
  std::map<QString, FirmwareBin> bins;

  bool operator==(const FirmwareCatalog&) const = default;

  // Decodes the document. A broken root or section throws FirmwareFormatError; entries that
  // break their rules are skipped, and the number of skipped bundles is logged.
  static FirmwareCatalog parse(const QString& text);

  // The bundles on the given channels that suit the board, ascending by version and then by
  // channel code: the last is the newest.
  std::vector<FirmwareBundle> forDevice(const QSet<QString>& channels, const RuvaVersion& hardwareVersion,
                                        std::uint32_t modelCode) const;

  // The bin of a bundle's key, or null.
  const FirmwareBin* bin(const QString& key) const;
};

}  // namespace orbel
