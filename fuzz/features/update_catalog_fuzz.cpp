// Property: any bytes, read as the update catalogue, give either a catalogue or a format error
// (FirmwareFormatError) and nothing else, for the firmware section and the application updates
// alike, without crashing or hanging. A catalogue that comes out keeps the rules its readers
// promise: every bundle names only known bins and holds a system and a grbl bin, its channel code
// matches its channel and number, its hardware range is ordered and its model set is a non-empty
// list of ordered ranges; forDevice gives bundles sorted by version then channel code; every
// application entry has a download page and a channel code that matches its channel.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "features/app_update/app_update_catalog.h"
#include "features/firmware/firmware_catalog.h"

namespace {

int codeFor(const QString& channel, int number) {
  if (channel == QLatin1String("debug")) return number;
  if (channel == QLatin1String("preview")) return number + 100;
  if (channel == QLatin1String("release")) return number + 200;
  std::abort();
}

void checkFirmware(const orbel::FirmwareCatalog& catalog) {
  for (const auto& [key, bin] : catalog.bins) {
    if (key != bin.key || bin.binUrl.isEmpty()) std::abort();
  }
  for (const orbel::FirmwareBundle& bundle : catalog.bundles) {
    bool system = false;
    bool grbl = false;
    if (bundle.binKeys.isEmpty()) std::abort();
    for (const QString& key : bundle.binKeys) {
      const orbel::FirmwareBin* bin = catalog.bin(key);
      if (!bin) std::abort();
      system = system || bin->app == orbel::RuvaDeviceApp::system;
      grbl = grbl || bin->app == orbel::RuvaDeviceApp::grbl;
    }
    if (!system || !grbl) std::abort();
    if (bundle.number < 0 || bundle.channelCode != codeFor(bundle.channel, bundle.number)) std::abort();
    if (bundle.hwSupported.highest < bundle.hwSupported.lowest) std::abort();
    if (bundle.modelSupported.ranges.empty()) std::abort();
    for (const auto& [low, high] : bundle.modelSupported.ranges) {
      if (high < low) std::abort();
    }
  }
  if (!catalog.bundles.empty()) {
    const orbel::FirmwareBundle& first = catalog.bundles.front();
    const auto sorted =
        catalog.forDevice({QStringLiteral("release"), QStringLiteral("preview"), QStringLiteral("debug")},
                          first.hwSupported.lowest, first.modelSupported.ranges.front().first);
    if (sorted.empty()) std::abort();
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      const auto& a = sorted[i - 1];
      const auto& b = sorted[i];
      if (b.bundleVersion < a.bundleVersion ||
          (a.bundleVersion == b.bundleVersion && b.channelCode < a.channelCode))
        std::abort();
    }
  }
}

void checkUpdates(const orbel::AppUpdateCatalog& catalog) {
  for (const auto& [key, entries] : catalog.platforms) {
    if (entries.empty()) std::abort();
    for (const orbel::AppUpdateEntry& entry : entries) {
      if (entry.website.isEmpty() || entry.number < 0) std::abort();
      if (entry.channelCode != codeFor(entry.channel, entry.number)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    checkFirmware(orbel::FirmwareCatalog::parse(text));
  } catch (const orbel::FirmwareFormatError&) {
  }
  try {
    checkUpdates(orbel::AppUpdateCatalog::parse(text));
  } catch (const orbel::FirmwareFormatError&) {
  }
  return 0;
}
