#pragma once

// Serves a bundle fixture the way the maker's catalogue does: the catalogue document and each
// image at its own address on a loopback HTTP server.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "features/firmware/firmware_bundle_fixture.h"
#include "support/loopback_http_server.h"

namespace orbel::test {

inline const QString kCataloguePath = QStringLiteral("/config.json");

inline QString imagePath(const FirmwareJob& job) {
  return QLatin1Char('/') + job.bin.key + QStringLiteral(".bin");
}

// Offers the fixtures' bundles to model 0x30 on hardware v1.0.0 to v3.0.0; none offers nothing.
inline void serveCatalogue(LoopbackHttpServer& server, const std::vector<BundleFixture>& offered) {
  QJsonArray bins;
  QJsonArray bundles;
  for (const BundleFixture& f : offered) {
    for (const FirmwareJob& job : f.jobs) {
      server.serve(imagePath(job), job.image);
      bins.append(QJsonObject{
          {"fw_type", ruvaAppName(job.bin.app)},
          {"fw_version", job.bin.fwVersion.toString()},
          {"bin_url", server.url(imagePath(job))},
          {"bin_crc", QString(QStringLiteral("0x") + QString::number(job.bin.binCrc, 16))},
          {"bin_check_code", QString::number(job.bin.binCheckCode)},
          {"bin_flash_addr", QString(QStringLiteral("0x") + QString::number(job.bin.binFlashAddr, 16))}});
    }
    bundles.append(QJsonObject{{"enable", true},
                               {"bundle_type", f.bundle.bundleType},
                               {"bundle_version", f.bundle.bundleVersion.toString().mid(1)},
                               {"hw_supported", "1.0.0~3.0.0"},
                               {"model_supported", "0x30"},
                               {"release_note", f.bundle.releaseNote},
                               {"fw_bundle", f.bundle.binKeys.join(QStringLiteral(", "))}});
  }
  server.serve(
      kCataloguePath,
      QJsonDocument(QJsonObject{{"firmware", QJsonObject{{"bin", bins}, {"bundle", bundles}}}}).toJson());
}

// The release bundle of the given version with the system and grbl images.
inline BundleFixture releaseBundle(RuvaVersion version) {
  BundleFixture f = threeImageBundle(false);
  f.bundle.bundleVersion = version;
  for (FirmwareJob& job : f.jobs) job.bundle = f.bundle;
  return f;
}

}  // namespace orbel::test
