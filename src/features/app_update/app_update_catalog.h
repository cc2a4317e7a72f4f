#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "features/app_update/app_update_entry.h"

namespace orbel {

// The "updates" section of the maker's catalogue: per platform key, the builds on offer.
struct AppUpdateCatalog {
  // In document order; keys whose entries were all skipped are absent.
  std::vector<std::pair<QString, std::vector<AppUpdateEntry>>> platforms;

  bool operator==(const AppUpdateCatalog&) const = default;

  // Reads only "updates"; a root that is not an object throws FirmwareFormatError. A missing
  // or ill-typed section means no updates; bad entries are skipped.
  static AppUpdateCatalog parse(const QString& text);

  QStringList platformKeys() const;
  // The entries of a key on the given channels, ascending by version then channel code.
  std::vector<AppUpdateEntry> forChannels(const QString& platformKey, const QSet<QString>& channels) const;
};

}  // namespace orbel
